/*
 * Builds the configuration wizard's pages as fixed-size modal dialogs, laid out in twips that are
 * scaled to the system font and converted to pixels. WizardPage draws the shared frame: white
 * background, dark band, separator line, title, optional hint and the Back, Next and Cancel
 * buttons. Each button sets a flag in the shared WizardState, then asks the page's closeRequested
 * whether it may close, so a page can refuse or store its choices first. Form1 to Form8 are the
 * separate pages, each reading its starting choices from the WizardState and writing them back on
 * close. Form6 starts the list set-up itself once it is first shown.
 */
#include "wizard/wizardpages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "data/globals.h"
#include "data/settings.h"
#include "data/shellroutines.h"
#include "platform/dialogs.h"
#include "shell/images.h"
#include "shell/shelllogic.h"
#include "shell/toolwindow.h"

namespace wizard {

namespace {

// Page measurements in twips, the unit pixels() converts; the line sits just above the buttons and
// the band stops a little below the line.
constexpr int kPageHeight = 5145;
constexpr int kBandHeight = 4635;
constexpr int kLineTop = 4620;
constexpr int kButtonTop = 4710;
constexpr int kButtonWidth = 915;
constexpr int kButtonHeight = 315;
constexpr int kTextLeft = 2400;
// Dark blue fill of the band that runs down the page's left side.
const QColor kBandColour(0, 0, 59);

// The system's font at the design's sizes (8.25 points for texts).
QFont pageFont(double points, bool bold) {
    QFont f = QApplication::font();
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The pages were laid out for a font whose letters average 5.6 pixels at 8.25 points and 96
// dpi; a wider system font scales the whole layout up alike, so that no caption is clipped and
// the places keep their proportions.
double layoutScale(const QFont& font, double dpi) {
    // Both cases of the alphabet, so the average width covers narrow and wide letters alike.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const double average = QFontMetricsF(font).horizontalAdvance(letters) / letters.size();
    // The expected width grows with dpi, and the scale never drops below 1. At 120 dpi a font
    // averaging 7 pixels gives 7 / 7 = 1.0; at 96 dpi the same 7 pixels gives 7 / 5.6 = 1.25.
    return std::max(1.0, average / (5.6 * dpi / 96.0));
}

// Window title of every page, and the caption of some of the message boxes.
const QString kEasyConfiguration = QStringLiteral("Easy Configuration");

// The help page of the wizard, for every page.
constexpr qint32 kWizardHelpTopic = 150;

}  // namespace

// ---- the shared page ----------------------------------------------------------------------------

WizardPage::WizardPage(WizardState& state, const QString& title, const QString& hint,
                       const PageLook& look, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), state_(state) {
    setWindowTitle(kEasyConfiguration);
    setModal(true);
    // dpi_ and scale_ must be set before the first pixels() call, which needs both.
    dpi_ = logicalDpiY();
    setFont(pageFont(8.25, false));
    // The font is set first so that the scale is measured on the page's own font.
    scale_ = layoutScale(font(), dpi_);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Fixed size: with no resizing, the twips layout cannot be stretched out of shape.
    setFixedSize(pixels(look.widthTwips), pixels(kPageHeight));

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The line either spans the whole page or begins where the band ends.
    const int lineLeft = look.lineFullWidth ? 0 : look.bandWidthTwips;
    // Starts 15 twips above kLineTop and is 30 tall, so its middle falls on kLineTop.
    place(line, lineLeft, kLineTop - 15, look.widthTwips - lineLeft, 30);

    band_ = new QFrame(this);
    band_->setObjectName(QStringLiteral("Picture1"));
    band_->setAutoFillBackground(true);
    QPalette dark = band_->palette();
    dark.setColor(QPalette::Window, kBandColour);
    band_->setPalette(dark);
    place(band_, 0, look.bandTopTwips, look.bandWidthTwips, kBandHeight);
    if (look.bandPicture) {
        auto* picture = new QLabel(band_);
        picture->setObjectName(QStringLiteral("Image1"));
        // The pixmap is made at the pixel size of the 1365-twip square it is placed in.
        picture->setPixmap(shell::productPicture(pixels(1365)));
        place(picture, 360, 420, 1365, 1365);
    }

    // Width leaves kTextLeft on the left and a 120-twip margin on the right.
    title_ = addLabel(title, kTextLeft, 120, look.widthTwips - kTextLeft - 120, 435, "Label1");
    title_->setFont(pageFont(9.75, true));
    if (!hint.isEmpty()) {
        // The hint stands 300 twips above the line, aligned to the right edge.
        hint_ = addLabel(hint, kTextLeft, kLineTop - 300, look.widthTwips - kTextLeft - 120, 255,
                         "Label3");
        hint_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    auto button = [&](const char* caption, const char* name, int left) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // autoDefault is off for every button, so Enter presses only Next, which is the default.
        b->setAutoDefault(false);
        place(b, left, kButtonTop, kButtonWidth, kButtonHeight);
        return b;
    };
    if (look.backButton) {
        backButton_ = button("< &Back", "Command3", 3480);
        connect(backButton_, &QPushButton::clicked, this, &WizardPage::backClicked);
    }
    nextButton_ = button(look.nextCaption, "Command2", look.nextLeftTwips);
    nextButton_->setDefault(true);
    connect(nextButton_, &QPushButton::clicked, this, &WizardPage::nextClicked);
    // An empty cancelCaption leaves the page without a Cancel button.
    if (look.cancelCaption[0] != '\0') {
        cancelButton_ = button(look.cancelCaption, "Command1", 5520);
        connect(cancelButton_, &QPushButton::clicked, this, &WizardPage::cancelClicked);
    }
    // F1 opens the wizard's single help topic, on whichever page is showing.
    shell::showHelpOnF1(this, [this] { data::Showhelp(QString(), this, kWizardHelpTopic); });
}

int WizardPage::pixels(int twips) const {
    // The scale is applied in twips before the pixel conversion, rounded to the nearest twip.
    // Example: 915 twips at scale 1.25 gives 1143.75, rounded to 1144.
    return shell::twipsToPixels(int(twips * scale_ + 0.5), dpi_);
}

void WizardPage::place(QWidget* control, int left, int top, int width, int height) const {
    // Twips of the control's parent: the page, the band or the warning panel.
    control->setGeometry(pixels(left), pixels(top), pixels(width), pixels(height));
}

void WizardPage::tabDownTheColumns(const std::vector<QWidget*>& leftColumn,
                                   const std::vector<QWidget*>& rightColumn) {
    // Tab runs down the left column, then down the right; lists with fewer than two widgets in
    // total link nothing.
    std::vector<QWidget*> order = leftColumn;
    order.insert(order.end(), rightColumn.begin(), rightColumn.end());
    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

QLabel* WizardPage::addLabel(const QString& caption, int left, int top, int width, int height,
                             const char* name) {
    // The caption passes through labelText before it is shown.
    auto* label = new QLabel(labelText(caption), this);
    if (name) label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(label, left, top, width, height);
    return label;
}

void WizardPage::cancelClicked() {
    // The flag is set before tryClose, so closeRequested can tell Cancel from Next.
    state_.wizardCancelled = true;
    tryClose();
}

void WizardPage::backClicked() {
    state_.wizardBack = true;
    tryClose();
}

void WizardPage::nextClicked() { tryClose(); }

void WizardPage::tryClose() {
    // A refused close leaves the flag the button set: it acts when the page closes later.
    if (!closeRequested()) return;
    // closing_ tells closeEvent that this close comes from the page, so it is let through.
    closing_ = true;
    accept();
}

// Closes without asking closeRequested, for pages that end on their own.
void WizardPage::closePage() {
    closing_ = true;
    accept();
}

void WizardPage::closeEvent(QCloseEvent* event) {
    // The pages have no close box: only their buttons close them.
    if (!closing_) event->ignore();
}

void WizardPage::changeEvent(QEvent* event) {
    // The base handler runs first so the dialog's own state change is complete.
    QDialog::changeEvent(event);
    // A window manager may minimise a page anyway (openbox offers it whatever the hints say, and
    // takes the page along when the main window behind it is minimised). A modal page out of
    // sight leaves nothing to click, so it comes back at once.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QTimer::singleShot(0, this, &WizardPage::comeBack);
}

void WizardPage::comeBack() {
    // The page may have been restored in the meantime, and then there is nothing to do.
    if (!isMinimized()) return;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void WizardPage::reject() {
    // Esc closes nothing either.
}

// ---- Form1: introduction
// --------------------------------------------------------------------------

namespace {

// The first page has a narrower band, set 30 twips down, and no Back button.
PageLook introductionLook() {
    PageLook look;
    look.bandWidthTwips = 2355;
    look.bandTopTwips = 30;
    look.backButton = false;
    return look;
}

}  // namespace

Form1::Form1(WizardState& state, QWidget* parent)
    : WizardPage(state, QStringLiteral("Introduction"),
                 QStringLiteral("Click Next to start the configuration."), introductionLook(),
                 parent) {
    const QString appTitle = data::g().appTitle;
    addLabel(QStringLiteral("In this section you will be asked questions to configure"), kTextLeft,
             600, 4185, 255, "Label2");
    addLabel(appTitle + QStringLiteral(" in accordance with your preferences."), kTextLeft, 855,
             4185, 255, "Label4");

    // Warning panel; the controls inside it are placed in the panel's own twips.
    warning_ = new QFrame(this);
    warning_->setObjectName(QStringLiteral("Frame1"));
    place(warning_, 2700, 1500, 3885, 1605);
    auto* picture = new QLabel(warning_);
    picture->setObjectName(QStringLiteral("Image2"));
    // The style's standard warning icon at 32 by 32 pixels.
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    place(picture, 0, 0, 480, 480);
    auto* heading = new QLabel(QStringLiteral("WARNING"), warning_);
    heading->setObjectName(QStringLiteral("Label5"));
    heading->setFont(pageFont(13.5, true));
    place(heading, 600, 60, 3200, 400);
    const QString lines[] = {
        appTitle + QStringLiteral(" has found a previous installation and configuration."),
        QStringLiteral("Easy Configuration will replace all previous settings. If you want to "
                       "keep your settings"),
        QStringLiteral("please click on Cancel."),
    };
    // The three sentences are joined with line breaks, and word wrap handles any overflow.
    auto* text = new QLabel(
        labelText(lines[0] + QLatin1Char('\n') + lines[1] + QLatin1Char('\n') + lines[2]),
        warning_);
    text->setObjectName(QStringLiteral("Label6"));
    text->setFont(pageFont(8.25, true));
    text->setWordWrap(true);
    place(text, 0, 480, 3885, 1125);
    // Shown once General Preferences have been saved: then there is a set-up to replace.
    warning_->setVisible(
        !data::getSetting(QStringLiteral("IntervalDownload"), QString()).isEmpty());

    // A second cancel button that takes the same route as the Cancel button.
    cancelWizard_ = new QPushButton(QStringLiteral("CANCEL Easy Confuguration"), this);
    cancelWizard_->setObjectName(QStringLiteral("Command3"));
    cancelWizard_->setAutoDefault(false);
    place(cancelWizard_, 2700, 3150, 3795, 375);
    connect(cancelWizard_, &QPushButton::clicked, this, &WizardPage::cancelClicked);
}

// ---- Form2: markets
// -------------------------------------------------------------------------------

namespace {

// Where each market box stands: (box index, column, row); boxes 4 and 7 are not shown.
struct BoxPlace {
    int box, column, row;
};
// Column 0 stands at 2400 twips and column 1 at 4380; row r is 1560 + 360 × r down. So {8, 1, 0}
// puts box 8 at the top of the right column, and {15, 1, 6} puts box 15 at 3720 down.
constexpr BoxPlace kMarketPlaces[] = {
    {0, 0, 0}, {8, 1, 0}, {2, 0, 1},  {11, 1, 1}, {5, 0, 2},  {1, 1, 2},  {6, 0, 3},
    {3, 1, 3}, {9, 0, 4}, {12, 1, 4}, {10, 0, 5}, {13, 1, 5}, {14, 0, 6}, {15, 1, 6},
};

}  // namespace

Form2::Form2(WizardState& state, QWidget* parent)
    : WizardPage(state, QStringLiteral("Choose Market"), QStringLiteral("Click Next to continue."),
                 PageLook{}, parent) {
    addLabel(QStringLiteral("Please choose the market or markets you wish to add to your Download "
                            "list. You may later add or remove markets or individual securities."),
             kTextLeft, 480, 4185, 615, "Label2");
    addLabel(QStringLiteral("If the market is not listed here you can add the market or "
                            "securities later."),
             kTextLeft, 1080, 4185, 435, "Label4");
    // Every box is created, even hidden ones, so that box i always matches table entry i.
    for (int i = 0; i < kMarketFlags; ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(kWizardMarkets[size_t(i)].caption), this);
        box->setObjectName(QStringLiteral("Check1(%1)").arg(i));
        box->setVisible(kWizardMarkets[size_t(i)].shown);
        connect(box, &QCheckBox::clicked, this, &Form2::boxClicked);
        boxes_[size_t(i)] = box;
    }
    std::vector<QWidget*> columns[2];
    for (const BoxPlace& p : kMarketPlaces) {
        place(boxes_[size_t(p.box)], p.column == 0 ? 2400 : 4380, 1560 + 360 * p.row, 1935, 255);
        columns[p.column].push_back(boxes_[size_t(p.box)]);
    }
    // The boxes are added top to bottom, so Tab follows the screen order, not the box numbers.
    tabDownTheColumns(columns[0], columns[1]);
    // Under box 15's caption.
    addLabel(QStringLiteral("by choosing List Manament"), 4380 + 270, 3720 + 255, 1935, 255,
             "Label5");

    // Market flags count from 1, so flag n belongs to box n − 1. Only flags below kLaterFlag are
    // restored, so the boxes from the later box on start unticked on each showing.
    for (int flag = 1; flag < kLaterFlag; ++flag)
        boxes_[size_t(flag - 1)]->setChecked(state_.wizardMarkets[size_t(flag)]);
}

void Form2::boxClicked() {
    // "I will setup my lists later" leaves no market ticked.
    if (!boxes_[kLaterFlag - 1]->isChecked()) return;
    for (int i = 0; i < kLaterFlag - 1; ++i) boxes_[size_t(i)]->setChecked(false);
}

bool Form2::closeRequested() {
    // Cancel stores nothing.
    if (state_.wizardCancelled) return true;
    bool any = false;
    // Stores every box, the later box too, into flags 1 to kMarketFlags before it checks them.
    for (int flag = 1; flag <= kMarketFlags; ++flag) {
        state_.wizardMarkets[size_t(flag)] = boxes_[size_t(flag - 1)]->isChecked();
        any = any || state_.wizardMarkets[size_t(flag)];
    }
    if (!any) {
        platform::msgBox(QStringLiteral("Please choose a market"), platform::Buttons::Ok,
                         platform::Icon::Information, QStringLiteral("Easy configuration"));
        return false;
    }
    // The later box counts as a choice, but it ends the run: wizardCancelled stops the set-up,
    // while the page still closes.
    if (state_.wizardMarkets[kLaterFlag]) {
        platform::msgBox(QStringLiteral("  Wizard will not setup the markets.\r\n"
                                        "  To restart the wizard please go to\r\n"
                                        " Menu > Tools > Easy Configuration"),
                         platform::Buttons::Ok, platform::Icon::Information,
                         QStringLiteral("Easy configuration"));
        state_.wizardCancelled = true;
    }
    return true;
}

// ---- Form3: export folder
// -------------------------------------------------------------------------

Form3::Form3(WizardState& state, QWidget* parent)
    : WizardPage(state, QStringLiteral("Choose Location for Export Folder"),
                 QStringLiteral("Click Next to continue."), PageLook{}, parent) {
    addLabel(QStringLiteral("This is the main folder for exported data (quotes).") +
                 data::g().appTitle +
                 QStringLiteral(" will automaticly add subfolders inside the main folder as "
                                "needed."),
             kTextLeft, 600, 4185, 795, "Label2");
    addLabel(QStringLiteral("Choose location:"), 2340, 1560, 2000, 255, "Label4");
    // Read-only: only Browse can change the folder.
    folderText_ = new QLineEdit(state_.wizardDataFolder, this);
    folderText_->setObjectName(QStringLiteral("Text1"));
    folderText_->setReadOnly(true);
    place(folderText_, 2340, 1920, 4215, 285);
    browseButton_ = new QPushButton(QStringLiteral("&Browse"), this);
    browseButton_->setObjectName(QStringLiteral("Command4"));
    browseButton_->setAutoDefault(false);
    place(browseButton_, 5640, 2280, kButtonWidth, kButtonHeight);
    connect(browseButton_, &QPushButton::clicked, this, &Form3::browseClicked);
}

void Form3::browseClicked() {
    const QString folder = data::browseFolder(
        this, QStringLiteral("Choose folder for exported data"), folderText_->text());
    if (folder.isEmpty()) return;  // the picker was cancelled
    state_.wizardDataFolder = folder;
    folderText_->setText(folder);
}

bool Form3::closeRequested() {
    // Every close, Cancel's too: a drive root ("/", "c:\") is no main folder.
    if (folderText_->text().size() < 4) {
        platform::msgBox(QStringLiteral("Please choose a folder"), platform::Buttons::Ok,
                         platform::Icon::Critical, kEasyConfiguration);
        return false;
    }
    // Stored on every successful close, Cancel included.
    state_.wizardDataFolder = folderText_->text();
    return true;
}

// ---- Form4: formats
// -------------------------------------------------------------------------------

Form4::Form4(WizardState& state, QWidget* parent)
    : WizardPage(state, QStringLiteral("Choose Export Format"),
                 QStringLiteral("Click Next to continue."), PageLook{}, parent) {
    addLabel(QStringLiteral("Please choose the format you want the data exported to."), kTextLeft,
             720, 4185, 435, "Label2");
    // Left column boxes 0, 2, 4, 6, 8; right column 1, 5, 7, 9, 10; box 3 is not shown.
    const int left[] = {0, 2, 4, 6, 8};
    const int right[] = {1, 5, 7, 9, 10};
    for (int i = 0; i < kFormatCount; ++i) {
        const WizardFormat& f = kWizardFormats[size_t(i)];
        auto* box = new QCheckBox(QString::fromUtf8(f.caption), this);
        box->setObjectName(QStringLiteral("Check1(%1)").arg(i));
        box->setVisible(f.shown);
        // The tick comes from the flag numbered by the table entry, not from the box index.
        box->setChecked(state_.wizardFormats[size_t(f.number)]);
        boxes_[size_t(i)] = box;
    }
    // Box 3 goes below the left column, at row 5 (3420 down), after the five placed rows.
    place(boxes_[3], 2400, 1620 + 360 * 5, 1800, 255);
    std::vector<QWidget*> leftColumn, rightColumn;
    for (int row = 0; row < 5; ++row) {
        place(boxes_[size_t(left[row])], 2400, 1620 + 360 * row, 1800, 255);
        // The right column is wider (2400 against 1800 twips) for its longer captions.
        place(boxes_[size_t(right[row])], 4200, 1620 + 360 * row, 2400, 255);
        leftColumn.push_back(boxes_[size_t(left[row])]);
        rightColumn.push_back(boxes_[size_t(right[row])]);
    }
    tabDownTheColumns(leftColumn, rightColumn);
}

bool Form4::closeRequested() {
    // No validation: a run without a format goes on.
    for (const WizardFormat& f : kWizardFormats)
        state_.wizardFormats[size_t(f.number)] = boxes_[size_t(f.number - 1)]->isChecked();
    // Whether the MetaStock format was ticked is kept as a separate flag for the later pages.
    state_.wizardMetastockChosen = boxes_[kMetastockFormat - 1]->isChecked();
    return true;
}

// ---- Form5: MetaStock version
// ---------------------------------------------------------------------

Form5::Form5(WizardState& state, QWidget* parent)
    : WizardPage(state, QStringLiteral("Choose Software"),
                 QStringLiteral("Click Next to continue."), PageLook{}, parent) {
    addLabel(QStringLiteral("Are you using Metastock Charting Software?"), kTextLeft, 720, 4185,
             255, "Label2");
    // The group makes the radio buttons exclusive, so one version at most stays chosen.
    auto* group = new QButtonGroup(this);
    bool anyChosen = false;
    for (int i = 0; i < kVersionCount; ++i) {
        const MetastockVersion& v = kMetastockVersions[size_t(i)];
        auto* option = new QRadioButton(QString::fromUtf8(v.caption), this);
        option->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        group->addButton(option, i);
        // Options stand 560 twips apart from 1440 down.
        place(option, 2400, 1440 + 560 * i, 4185, 255);
        option->setChecked(state_.wizardMetastockVersion[size_t(v.choice)]);
        anyChosen = anyChosen || state_.wizardMetastockVersion[size_t(v.choice)];
        options_[size_t(i)] = option;
    }
    // The first showing in a run offers version 5.x or 6.x.
    if (!anyChosen) options_[kDefaultVersionChoice - 1]->setChecked(true);
}

bool Form5::closeRequested() {
    // Each choice number c is written from option c − 1, so exactly the checked option is true.
    for (const MetastockVersion& v : kMetastockVersions)
        state_.wizardMetastockVersion[size_t(v.choice)] =
            options_[size_t(v.choice - 1)]->isChecked();
    return true;
}

// ---- Form6: list set-up
// --------------------------------------------------------------------------

namespace {

// The set-up page has no picture, no Back and no Cancel, so nothing interrupts the work.
PageLook listSetupLook() {
    PageLook look;
    look.bandPicture = false;
    look.backButton = false;
    look.cancelCaption = "";
    return look;
}

}  // namespace

Form6::Form6(WizardState& state, QWidget* parent)
    : WizardPage(state, QStringLiteral("Configuring........."), QString(), listSetupLook(),
                 parent) {
    band()->setObjectName(QStringLiteral("Frame3"));
    // The note is a child of the band and placed in the band's twips, in white on the dark fill.
    auto* note = new QLabel(QStringLiteral("This operation may take several minutes"), band());
    note->setObjectName(QStringLiteral("Label5"));
    note->setWordWrap(true);
    QPalette light = note->palette();
    light.setColor(QPalette::WindowText, Qt::white);
    note->setPalette(light);
    place(note, 240, 1800, 1755, 735);
    current_ = addLabel(QStringLiteral("Current task:"), kTextLeft, 1080, 4185, 255, "Label2");
    task_ = addLabel(QString(), kTextLeft, 1440, 4185, 495, "Label3");
    detail_ = addLabel(QString(), kTextLeft, 2160, 4185, 495, "Label4");
    // Next stays disabled until the set-up ends with Done.
    nextButton()->setEnabled(false);
}

void Form6::showEvent(QShowEvent* event) {
    WizardPage::showEvent(event);
    // started_ keeps a second showing, such as the one after a restore from minimised, from
    // running the work again.
    if (started_) return;
    started_ = true;
    // The work runs once the page is on screen, from its own message loop.
    QTimer::singleShot(0, this, &Form6::work);
}

void Form6::work() {
    // runListSetup is given the page, through which it can update the task and detail texts. On
    // Cancelled or Fatal the page closes on its own, and no Next is needed.
    switch (runListSetup(state_, *this)) {
        case ListSetupEnd::Done:
            nextButton()->setEnabled(true);
            current_->setText(data::g().appTitle +
                              QStringLiteral(" successfully created the lists"));
            task_->setText(QStringLiteral("and Export folders."));
            detail_->setText(QStringLiteral("Please click NEXT to continue"));
            break;
        case ListSetupEnd::Cancelled:
        case ListSetupEnd::Fatal:
            closePage();
            break;
    }
}

void Form6::setTask(const QString& text) { task_->setText(text); }
void Form6::setDetail(const QString& text) { detail_->setText(text); }
void Form6::raise() { WizardPage::raise(); }

// ---- Form7: summary
// -------------------------------------------------------------------------------

namespace {

// A wider summary page with only a Next button at its right and a line running the full width.
PageLook summaryLook() {
    PageLook look;
    look.widthTwips = 9795;
    look.bandPicture = false;
    look.backButton = false;
    look.cancelCaption = "";
    look.nextCaption = "&Next";
    look.nextLeftTwips = 8760;
    look.lineFullWidth = true;
    return look;
}

}  // namespace

Form7::Form7(WizardState& state, QWidget* parent)
    : WizardPage(state,
                 data::g().appTitle +
                     QStringLiteral(" has successfully configured your settings as follows:"),
                 QString(), summaryLook(), parent) {
    // The long title is placed again over a narrower, taller area.
    place(titleLabel(), 2400, 60, 4215, 435);

    // A caption at 2340 twips and its control at 3720; with a width of 5955 the control ends at
    // 9675, 120 twips inside the page.
    auto row = [&](const char* caption, QWidget* control, const char* name, int top, int height) {
        addLabel(QString::fromUtf8(caption), 2340, top, 1380, 255);
        control->setObjectName(QString::fromLatin1(name));
        place(control, 3720, top, 5955, height);
    };
    markets_ = new QListWidget(this);
    // Rows go down from 780 to 4260; the last ends at 4545, above the line at 4620.
    row("Market(s):", markets_, "List1", 780, 840);
    folder_ = new QLineEdit(this);
    row("Main Data Folder:", folder_, "Text1", 1680, 285);
    folders_ = new QListWidget(this);
    row("Subfolders created:", folders_, "List2", 2040, 1230);
    formats_ = new QListWidget(this);
    row("Export formats:", formats_, "List3", 3360, 840);
    metastock_ = new QLineEdit(this);
    row("Metastock Type:", metastock_, "Text2", 4260, 285);

    // What the run chose, not what it achieved: a market whose list failed is listed too.
    markets_->addItems(summaryMarkets(state_));
    folder_->setText(state_.wizardDataFolder);
    folders_->addItems(state_.wizardFoldersCreated);
    formats_->addItems(summaryFormats(state_));
    // The MetaStock line depends both on the run's choices and on the saved useMetastock setting.
    metastock_->setText(summaryMetastockType(state_, data::settings().useMetastock));
}

// ---- Form8: skip download
// -------------------------------------------------------------------------

namespace {

// This page keeps its Cancel button, but offers no picture and no Back.
PageLook skipLook() {
    PageLook look;
    look.bandPicture = false;
    look.backButton = false;
    look.cancelCaption = "&Cancel";
    return look;
}

}  // namespace

Form8::Form8(WizardState& state, QWidget* parent)
    : WizardPage(state,
                 data::g().appTitle +
                     QStringLiteral(" will download all the historical data of the chosen "
                                    "markets."),
                 QString(), skipLook(), parent) {
    // The title area is taller here, so the long title can wrap over several lines.
    place(titleLabel(), kTextLeft, 120, 4095, 915);
    addLabel(QStringLiteral("During this operation, Easy Configuration will download and export "
                            "the data. This process can take a while depending on Internet "
                            "Connection speed, number of markets to download, etc."),
             2460, 1440, 4095, 1095, "Label2");
    skip_ = new QCheckBox(QStringLiteral("Skip downloading the data"), this);
    skip_->setObjectName(QStringLiteral("Check1"));
    place(skip_, 2460, 2700, 4095, 255);
}

void Form8::nextClicked() {
    // Skipping is stored the same way as Cancel, after which Next closes the page as usual.
    if (skip_->isChecked()) state_.wizardCancelled = true;
    WizardPage::nextClicked();
}

}  // namespace wizard

#include "shell/location.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/shellroutines.h"
#include "export/folderprompt.h"
#include "platform/events.h"
#include "platform/folders.h"
#include "platform/helpkey.h"
#include "shell/cmdnews.h"
#include "shell/locationrules.h"
#include "shell/maakfolder.h"
#include "shell/shelllogic.h"

namespace shell {

namespace {

constexpr int kHelpTopic = 130;
constexpr int kWidthTwips = 4995;
// The part of the outer height that the title bar and the borders take (about 30 pixels).
constexpr int kNonClientTwips = 450;

QRadioButton* radio(const QString& text, QWidget* parent) {
    auto* b = new QRadioButton(text, parent);
    b->setAutoExclusive(true);
    return b;
}

// The folder as the folder list names it: clean, without a final separator (a root keeps it).
QString listPath(const QString& path) {
    return QDir::cleanPath(QDir::fromNativeSeparators(path.trimmed()));
}

}  // namespace

int showLocation(QWidget* parent, QChar code, ExportMenu* menu) {
    location dialog(code, parent, menu);
    return dialog.exec() == QDialog::Accepted ? exportMenuIndex(code) : -1;
}

void LocationPrompt::askFolder(data::RunState& run) {
    location dialog(QLatin1Char('T'), QApplication::activeWindow(), nullptr, &run);
    dialog.exec();
}

void installFolderPrompt() {
    // For the life of the program: the default it replaces answers every prompt with no folder.
    (void)xport::folderPromptSeam().exchange(std::make_unique<LocationPrompt>());
}

location::location(QChar code, QWidget* parent, ExportMenu* menu, data::RunState* run)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      code_(code),
      menu_(menu),
      run_(run ? run : &ownRun_) {
    setWindowTitle(QStringLiteral("Export Location"));
    setModal(true);
    setMouseTracking(true);
    buildControls();
    load();
}

QRadioButton* location::limitOption(int limit) const {
    switch (limit) {
        case 255:
            return option6_;
        case 2000:
            return option3_;
        case 6000:
            return option4_;
        default:
            return option5_;
    }
}

QGroupBox* location::frame(int n) const {
    const std::array<QGroupBox*, 5> frames{frame1_, frame2_, frame3_, frame4_, frame5_};
    return n >= 1 && n <= 5 ? frames[static_cast<size_t>(n - 1)] : nullptr;
}

void location::buildControls() {
    check1_ = new QCheckBox(QStringLiteral("Don't ask again"), this);
    cancelButton_ = new QPushButton(QStringLiteral("&Cancel"), this);
    okButton_ = new QPushButton(QStringLiteral("&OK"), this);
    okButton_->setAutoDefault(false);
    cancelButton_->setAutoDefault(false);
    cmdhelp_ = new cmdNews(this);

    auto* top = new QHBoxLayout;
    top->addWidget(check1_);
    top->addStretch();
    top->addWidget(cancelButton_);
    top->addWidget(okButton_);
    top->addWidget(cmdhelp_);

    // The switch strip.
    frame1_ = new QGroupBox(this);
    label1_ = new QLabel(QStringLiteral("Export to Metastock-format"), frame1_);
    QFont bold = label1_->font();
    bold.setBold(true);
    label1_->setFont(bold);
    option1_ = radio(QStringLiteral("&Yes "), frame1_);
    option2_ = radio(QStringLiteral("&No "), frame1_);
    auto* f1 = new QHBoxLayout(frame1_);
    f1->addWidget(label1_, 1);
    f1->addWidget(option1_);
    f1->addWidget(option2_);

    // Symbols per folder.
    frame3_ = new QGroupBox(QStringLiteral("Maximum number of symbols in a folder:"), this);
    option6_ = radio(QStringLiteral("255   (Metastock 5.X or 6.X)"), frame3_);
    option3_ = radio(QStringLiteral("2000 (Metastock 7.X)"), frame3_);
    option4_ = radio(QStringLiteral("6000 (Metastock 8.X or higher)"), frame3_);
    option5_ = radio(QStringLiteral("Unlimited"), frame3_);
    auto* f3 = new QGridLayout(frame3_);
    f3->addWidget(option6_, 0, 0);
    f3->addWidget(option3_, 0, 1);
    f3->addWidget(option4_, 1, 0);
    f3->addWidget(option5_, 1, 1);

    // One-file PRN options.
    frame4_ = new QGroupBox(this);
    option8_ = radio(QStringLiteral("&Yes "), frame4_);
    option7_ = radio(QStringLiteral("&No "), frame4_);
    option7_->setChecked(true);
    combo2_ = new QComboBox(frame4_);
    auto* f4 = new QGridLayout(frame4_);
    f4->addWidget(new QLabel(QStringLiteral("Write Open Interest to last column"), frame4_), 0, 0);
    auto* pair = new QHBoxLayout;
    pair->addWidget(option8_);
    pair->addWidget(option7_);
    f4->addLayout(pair, 0, 1);
    f4->addWidget(new QLabel(QStringLiteral("File extension"), frame4_), 1, 0);
    f4->addWidget(combo2_, 1, 1);

    // AmiBroker ids.
    frame5_ = new QGroupBox(this);
    combo1_ = new QComboBox(frame5_);
    combo3_ = new QComboBox(frame5_);
    auto* f5 = new QGridLayout(frame5_);
    f5->addWidget(new QLabel(QStringLiteral("Assign new stocks to Group ID:"), frame5_), 0, 0);
    f5->addWidget(combo1_, 0, 1);
    f5->addWidget(new QLabel(QStringLiteral("Assign new stocks to Market ID:"), frame5_), 1, 0);
    f5->addWidget(combo3_, 1, 1);

    // The folder chooser.
    frame2_ = new QGroupBox(this);
    label2_ = new QLabel(QStringLiteral("Choose location of Metastock-files:"), frame2_);
    label2_->setFont(bold);
    label2_->setWordWrap(true);
    command1_ = new QPushButton(QStringLiteral("&New"), frame2_);
    command1_->setAutoDefault(false);
    drive1_ = new QComboBox(frame2_);
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QDir::rootPath());
    dir1_ = new QTreeView(frame2_);
    dir1_->setModel(model_);
    for (int c = 1; c < model_->columnCount(); ++c) dir1_->hideColumn(c);
    dir1_->setHeaderHidden(true);
    dir1_->setMinimumHeight(120);
    auto* f2 = new QGridLayout(frame2_);
    f2->addWidget(label2_, 0, 0);
    f2->addWidget(command1_, 0, 1);
    f2->addWidget(drive1_, 1, 0, 1, 2);
    f2->addWidget(dir1_, 2, 0, 1, 2);
    f2->setRowStretch(2, 1);
    f2->setColumnStretch(0, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(frame1_);
    layout->addWidget(frame3_);
    layout->addWidget(frame4_);
    layout->addWidget(frame5_);
    layout->addWidget(frame2_, 1);

    connect(option1_, &QRadioButton::toggled, this, [this](bool on) { switchYes(on); });
    connect(option2_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) arrangeFrames();
    });
    for (int limit : {255, 2000, 6000, kUnlimitedFolderLimit})
        connect(limitOption(limit), &QRadioButton::toggled, this,
                [this, limit](bool on) { limitChosen(limit, on); });
    connect(okButton_, &QPushButton::clicked, this, &location::okClicked);
    connect(cancelButton_, &QPushButton::clicked, this, &location::cancelClicked);
    connect(command1_, &QPushButton::clicked, this, &location::newClicked);
    connect(cmdhelp_, &cmdNews::Click, this, &location::showExportHelp);
    connect(drive1_, &QComboBox::activated, this, &location::driveChosen);
    connect(dir1_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) folderPath_ = listPath(model_->filePath(current));
            });
    // F1 wherever the focus is: the dialog sees the keys before its controls.
    qApp->installEventFilter(this);
    fillDrives();
}

void location::fillDrives() {
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady()) roots << volume.rootPath();
    const QString home = listPath(platform::Folders::rootFolder());
    roots << home;
    roots.removeDuplicates();
    std::sort(roots.begin(), roots.end());
    for (const QString& r : roots) drive1_->addItem(r, r);
}

void location::load() {
    data::Globals& g = data::g();
    platform::yieldEvents();
    check1_->hide();
    const LocationLoad l = loadLocation(code_, run_);
    const ExportFormat* f = exportFormat(code_);

    if (code_ == QLatin1Char('A')) {
        for (int id = 0; id < kAmiIdCount; ++id) {
            combo1_->addItem(amiGroupEntry(id));
            combo3_->addItem(amiMarketEntry(id));
        }
        combo1_->setCurrentIndex(-1);
        combo3_->setCurrentIndex(-1);
        // An id its list does not hold is reported as the failed selection it is; the list
        // then shows no entry, and "&OK" keeps the stored id.
        for (auto [list, index] : {std::pair{combo1_, l.amiGroup}, {combo3_, l.amiMarket}}) {
            if (index < 0)
                (void)data::runStep([] {
                    return platform::Status::error(380, QStringLiteral("Invalid property value"));
                });
            list->setCurrentIndex(index);
        }
    }
    if (code_ == QLatin1Char('P')) {
        combo2_->addItems(prnExtensionEntries());
        combo2_->setCurrentIndex(-1);  // only a known extension selects an entry
    }

    if (code_ == QLatin1Char('T')) {
        label1_->hide();
        option1_->setChecked(true);
        option1_->hide();
        option2_->hide();
        label2_->setText(l.label2);
        setWindowTitle(l.caption);
    } else {
        label1_->setText(l.caption);
        label2_->setText(l.label2);
        check1_->setText(QStringLiteral("Export long names"));
        check1_->setChecked(l.longNames);
        check1_->setVisible(f && f->box == LongNamesBox::Shown);
        option1_->setChecked(l.switchOn);  // Yes runs its checks
        setWindowTitle(l.caption);
    }
    if (!option1_->isChecked()) option2_->setChecked(true);
    setFolderPath(l.folder);
    arrangeFrames();
    limitOption(folderLimitChoice(g.metastockFolderLimit))->setChecked(true);
}

void location::arrangeFrames() {
    const FrameLayout l = shell::arrangeFrames(code_, option1_->isChecked());
    frame1_->setVisible(l.frame1);
    frame2_->setVisible(l.frame2);
    frame3_->setVisible(l.frame3);
    frame4_->setVisible(l.frame4);
    frame5_->setVisible(l.frame5);
    heightTwips_ = l.heightTwips;
    if (code_ == QLatin1Char('P')) {
        const data::Globals& g = data::g();
        if (const int i = prnExtensionIndex(g.prnExtension); i >= 0) combo2_->setCurrentIndex(i);
        (g.prnOpenInterest == QLatin1String("0") ? option7_ : option8_)->setChecked(true);
    }
    // The design's size, but never smaller than the controls need.
    layout()->invalidate();
    layout()->activate();
    const QSize least = layout()->totalMinimumSize();
    const int dpi = logicalDpiY();
    setFixedSize(std::max(least.width(), twipsToPixels(kWidthTwips, dpi)),
                 std::max(least.height(), twipsToPixels(heightTwips_ - kNonClientTwips, dpi)));
}

void location::switchYes(bool on) {
    if (!on) return;
    if (!confirmSwitchOn(code_)) {
        option2_->setChecked(true);  // runs the No handler
        return;
    }
    arrangeFrames();
}

void location::limitChosen(int limit, bool on) {
    if (on) storeFolderLimit(limit);
}

void location::setFolderPath(const QString& path) {
    const QString p = listPath(path);
    const QModelIndex index = model_->index(p);
    if (index.isValid()) {
        dir1_->setCurrentIndex(index);
        dir1_->expand(index);
        dir1_->scrollTo(index);
    }
    folderPath_ = p;
    const QString volume = listPath(QStorageInfo(p).rootPath());
    const QString home = listPath(platform::Folders::rootFolder());
    const QSignalBlocker block(drive1_);
    int i = p == home || p.startsWith(home + QLatin1Char('/')) ? drive1_->findData(home) : -1;
    if (i < 0) i = drive1_->findData(volume);
    drive1_->setCurrentIndex(i);
}

void location::driveChosen(int index) {
    const QString root = drive1_->itemData(index).toString();
    if (QFileInfo(root).isDir()) {
        setFolderPath(root);
        return;
    }
    // A volume gone since the list was filled: the list stays where it was.
    (void)data::runStep([&] {
        return platform::Status::error(platform::err::kPathNotFound,
                                       QStringLiteral("Path not found: ") + root);
    });
}

void location::okClicked() {
    if (code_ == QLatin1Char('T')) {
        if (xport::promptAccept(*run_, folderPath_) == xport::PromptAnswer::Closes) {
            closing_ = true;
            accept();
        } else if (!xport::isInMetaStockRoot(folderPath_)) {
            setFolderPath(data::g().folderMetastock);
        }
        return;
    }
    LocationChoice c;
    c.switchOn = option1_->isChecked();
    c.folder = folderPath_;
    c.longNames = check1_->isChecked();
    c.amiGroup = combo1_->currentIndex();
    c.amiMarket = combo3_->currentIndex();
    c.prnExtension = combo2_->currentIndex() >= 0 ? combo2_->currentText() : QString();
    c.openInterestNo = option7_->isChecked();
    if (storeExportSettings(code_, c, menu_) == StoreResult::Closes) {
        closing_ = true;
        accept();
    }
}

void location::cancelClicked() {
    if (code_ == QLatin1Char('T') && xport::promptCancel(*run_) == xport::PromptAnswer::Stays) return;
    closing_ = true;
    QDialog::reject();
}

void location::newClicked() {
    Maakfolder dialog(folderPath_, this);
    if (dialog.exec() == QDialog::Accepted) setFolderPath(dialog.createdPath());
}

void location::showExportHelp() { data::Showhelp(QString(), this, kHelpTopic); }

bool location::eventFilter(QObject* watched, QEvent* event) {
    if (platform::isHelpKeyFor(this, watched, event)) {
        showExportHelp();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void location::mouseMoveEvent(QMouseEvent* event) {
    // An hourglass left by the download that opened the prompt is not this dialog's state.
    data::setNormalCursor();
    QDialog::mouseMoveEvent(event);
}

void location::closeEvent(QCloseEvent* event) {
    // The folder prompt ends only through its buttons: the download waits for an answer.
    if (code_ == QLatin1Char('T') && !closing_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void location::keyPressEvent(QKeyEvent* event) {
    // Enter does not press a button: the folder list takes it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void location::reject() {
    if (code_ == QLatin1Char('T') && !closing_) return;  // Esc and the close box
    QDialog::reject();
}

}  // namespace shell

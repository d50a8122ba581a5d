/*
 * A modal dialog that asks where and how to export for a format chosen by a one-letter code; under
 * code 'T' it is also the download's folder prompt. The constructor builds every frame, then load
 * fills them from loadLocation. arrangeFrames shows only the frames that shell::arrangeFrames
 * picks for the code and the Yes/No switch, and sizes the dialog from twips. The folder tree, the
 * drive list and folderPath_ are kept in step through setFolderPath and showFolder. OK hands the
 * choices to storeExportSettings, or under 'T' to the prompt functions, and the dialog closes only
 * when their answer says so.
 */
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
#include "shell/cmdnews.h"
#include "shell/locationrules.h"
#include "shell/maakfolder.h"
#include "shell/shelllogic.h"
#include "shell/toolwindow.h"

namespace shell {

namespace {

// Help topic opened by F1 and by the help button.
constexpr int kHelpTopic = 130;
// Design width of the dialog in twips; it is only a lower bound, since the layout's minimum width
// wins if larger.
constexpr int kWidthTwips = 4995;
// The part of the outer height that the title bar and the borders take (about 30 pixels).
constexpr int kNonClientTwips = 450;

// Auto-exclusive buttons that share a parent form one choice, so each frame's options exclude each
// other but not those of other frames.
QRadioButton* radio(const QString& text, QWidget* parent) {
    auto* b = new QRadioButton(text, parent);
    b->setAutoExclusive(true);
    return b;
}

// The folder as the folder list names it: clean, without a final separator (a root keeps it).
QString listPath(const QString& path) {
    // For example, " /home/a/../b/ " becomes "/home/b", so paths from the model, the settings and
    // the drive list compare equal.
    return QDir::cleanPath(QDir::fromNativeSeparators(path.trimmed()));
}

}  // namespace

// Runs the dialog modally and returns the export menu index for the code on OK, or -1 when it ends
// any other way.
int showLocation(QWidget* parent, QChar code, ExportMenu* menu) {
    location dialog(code, parent, menu);
    return dialog.exec() == QDialog::Accepted ? exportMenuIndex(code) : -1;
}

// Runs the dialog as the folder prompt ('T') over the active window, with no export menu, and
// passes the caller's run state so the OK and Cancel answers are given for that run.
void LocationPrompt::askFolder(data::RunState& run) {
    location dialog(QLatin1Char('T'), QApplication::activeWindow(), nullptr, &run);
    dialog.exec();
}

// exchange puts this prompt into the export seam and hands back the previous one, which is dropped
// here.
void installFolderPrompt() {
    // For the life of the program: the default it replaces answers every prompt with no folder.
    (void)xport::folderPromptSeam().exchange(std::make_unique<LocationPrompt>());
}

// Without a run state from the caller, the dialog uses its own ownRun_, so run_ is never null.
// load comes after buildControls because it fills and checks the controls that buildControls
// creates.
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

// Maps a folder limit to its radio button; any value other than 255, 2000 or 6000 selects
// Unlimited.
QRadioButton* location::limitOption(int limit) const {
    switch (limit) {
        case 255:
            return limit255Option_;
        case 2000:
            return limit2000Option_;
        case 6000:
            return limit6000Option_;
        default:
            return unlimitedOption_;
    }
}

// Gives a frame by its design number from 1 to 5; any other number gives nullptr.
QGroupBox* location::frame(int n) const {
    const std::array<QGroupBox*, 5> frames{switchFrame_, folderFrame_, limitFrame_, prnFrame_,
                                           amiFrame_};
    return n >= 1 && n <= 5 ? frames[static_cast<size_t>(n - 1)] : nullptr;
}

// Builds every frame whatever the code, and arrangeFrames later shows only those needed. No button
// is auto-default, and keyPressEvent swallows Enter, so Enter never presses a button here.
void location::buildControls() {
    longNamesBox_ = new QCheckBox(QStringLiteral("Don't ask again"), this);
    longNamesBox_->setObjectName(QStringLiteral("Check1"));
    cancelButton_ = new QPushButton(QStringLiteral("&Cancel"), this);
    okButton_ = new QPushButton(QStringLiteral("&OK"), this);
    okButton_->setAutoDefault(false);
    cancelButton_->setAutoDefault(false);
    helpButton_ = new cmdNews(this);
    helpButton_->setObjectName(QStringLiteral("cmdhelp"));

    auto* top = new QHBoxLayout;
    top->addWidget(longNamesBox_);
    top->addStretch();
    top->addWidget(cancelButton_);
    top->addWidget(okButton_);
    top->addWidget(helpButton_);

    // The switch strip.
    switchFrame_ = new QGroupBox(this);
    switchFrame_->setObjectName(QStringLiteral("Frame1"));
    formatLabel_ = new QLabel(QStringLiteral("Export to Metastock-format"), switchFrame_);
    formatLabel_->setObjectName(QStringLiteral("Label1"));
    QFont bold = formatLabel_->font();
    bold.setBold(true);
    formatLabel_->setFont(bold);
    yesOption_ = radio(QStringLiteral("&Yes "), switchFrame_);
    yesOption_->setObjectName(QStringLiteral("Option1"));
    noOption_ = radio(QStringLiteral("&No "), switchFrame_);
    noOption_->setObjectName(QStringLiteral("Option2"));
    auto* f1 = new QHBoxLayout(switchFrame_);
    f1->addWidget(formatLabel_, 1);
    f1->addWidget(yesOption_);
    f1->addWidget(noOption_);

    // Symbols per folder.
    limitFrame_ = new QGroupBox(QStringLiteral("Maximum number of symbols in a folder:"), this);
    limitFrame_->setObjectName(QStringLiteral("Frame3"));
    limit255Option_ = radio(QStringLiteral("255   (Metastock 5.X or 6.X)"), limitFrame_);
    limit255Option_->setObjectName(QStringLiteral("Option6"));
    limit2000Option_ = radio(QStringLiteral("2000 (Metastock 7.X)"), limitFrame_);
    limit2000Option_->setObjectName(QStringLiteral("Option3"));
    limit6000Option_ = radio(QStringLiteral("6000 (Metastock 8.X or higher)"), limitFrame_);
    limit6000Option_->setObjectName(QStringLiteral("Option4"));
    unlimitedOption_ = radio(QStringLiteral("Unlimited"), limitFrame_);
    unlimitedOption_->setObjectName(QStringLiteral("Option5"));
    auto* f3 = new QGridLayout(limitFrame_);
    f3->addWidget(limit255Option_, 0, 0);
    f3->addWidget(limit2000Option_, 0, 1);
    f3->addWidget(limit6000Option_, 1, 0);
    f3->addWidget(unlimitedOption_, 1, 1);

    // One-file PRN options.
    prnFrame_ = new QGroupBox(this);
    prnFrame_->setObjectName(QStringLiteral("Frame4"));
    openInterestYes_ = radio(QStringLiteral("&Yes "), prnFrame_);
    openInterestYes_->setObjectName(QStringLiteral("Option8"));
    openInterestNo_ = radio(QStringLiteral("&No "), prnFrame_);
    openInterestNo_->setObjectName(QStringLiteral("Option7"));
    // No is the starting choice for the open-interest column; for 'P', arrangeFrames then sets it
    // from the stored setting.
    openInterestNo_->setChecked(true);
    extensionList_ = new QComboBox(prnFrame_);
    extensionList_->setObjectName(QStringLiteral("Combo2"));
    auto* f4 = new QGridLayout(prnFrame_);
    f4->addWidget(new QLabel(QStringLiteral("Write Open Interest to last column"), prnFrame_), 0,
                  0);
    auto* pair = new QHBoxLayout;
    pair->addWidget(openInterestYes_);
    pair->addWidget(openInterestNo_);
    f4->addLayout(pair, 0, 1);
    f4->addWidget(new QLabel(QStringLiteral("File extension"), prnFrame_), 1, 0);
    f4->addWidget(extensionList_, 1, 1);

    // AmiBroker ids.
    amiFrame_ = new QGroupBox(this);
    amiFrame_->setObjectName(QStringLiteral("Frame5"));
    amiGroupList_ = new QComboBox(amiFrame_);
    amiGroupList_->setObjectName(QStringLiteral("Combo1"));
    amiMarketList_ = new QComboBox(amiFrame_);
    amiMarketList_->setObjectName(QStringLiteral("Combo3"));
    auto* f5 = new QGridLayout(amiFrame_);
    f5->addWidget(new QLabel(QStringLiteral("Assign new stocks to Group ID:"), amiFrame_), 0, 0);
    f5->addWidget(amiGroupList_, 0, 1);
    f5->addWidget(new QLabel(QStringLiteral("Assign new stocks to Market ID:"), amiFrame_), 1, 0);
    f5->addWidget(amiMarketList_, 1, 1);

    // The folder chooser.
    folderFrame_ = new QGroupBox(this);
    folderFrame_->setObjectName(QStringLiteral("Frame2"));
    folderLabel_ = new QLabel(QStringLiteral("Choose location of Metastock-files:"), folderFrame_);
    folderLabel_->setObjectName(QStringLiteral("Label2"));
    folderLabel_->setFont(bold);
    folderLabel_->setWordWrap(true);
    newButton_ = new QPushButton(QStringLiteral("&New"), folderFrame_);
    newButton_->setObjectName(QStringLiteral("Command1"));
    newButton_->setAutoDefault(false);
    driveList_ = new QComboBox(folderFrame_);
    driveList_->setObjectName(QStringLiteral("Drive1"));
    model_ = new QFileSystemModel(this);
    // Lists only folders and drives, without "." and "..", starting from the file system root.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QDir::rootPath());
    folderList_ = new QTreeView(folderFrame_);
    folderList_->setObjectName(QStringLiteral("Dir1"));
    folderList_->setModel(model_);
    // Hides every column but the name.
    for (int c = 1; c < model_->columnCount(); ++c) folderList_->hideColumn(c);
    folderList_->setHeaderHidden(true);
    folderList_->setMinimumHeight(120);
    auto* f2 = new QGridLayout(folderFrame_);
    f2->addWidget(folderLabel_, 0, 0);
    f2->addWidget(newButton_, 0, 1);
    f2->addWidget(driveList_, 1, 0, 1, 2);
    f2->addWidget(folderList_, 2, 0, 1, 2);
    f2->setRowStretch(2, 1);
    f2->setColumnStretch(0, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(switchFrame_);
    layout->addWidget(limitFrame_);
    layout->addWidget(prnFrame_);
    layout->addWidget(amiFrame_);
    layout->addWidget(folderFrame_, 1);

    // Checking Yes goes through switchYes, which may refuse and check No instead. Checking No
    // re-arranges the frames at once. The uncheck signals are ignored because the other button's
    // check follows.
    connect(yesOption_, &QRadioButton::toggled, this, [this](bool on) { switchYes(on); });
    connect(noOption_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) arrangeFrames();
    });
    // Each limit button stores its own limit when it becomes checked.
    for (int limit : {255, 2000, 6000, kUnlimitedFolderLimit})
        connect(limitOption(limit), &QRadioButton::toggled, this,
                [this, limit](bool on) { limitChosen(limit, on); });
    connect(okButton_, &QPushButton::clicked, this, &location::okClicked);
    connect(cancelButton_, &QPushButton::clicked, this, &location::cancelClicked);
    connect(newButton_, &QPushButton::clicked, this, &location::newClicked);
    connect(helpButton_, &cmdNews::Click, this, &location::showExportHelp);
    connect(driveList_, &QComboBox::activated, this, &location::driveChosen);
    // folderPath_ follows the tree's current row. A change made by showFolder leaves revealing_
    // on, while a change made by the user ends the automatic reveal, so later loads no longer pull
    // the view back.
    connect(folderList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!current.isValid()) return;
                folderPath_ = listPath(model_->filePath(current));
                if (!showingFolder_) revealing_ = false;  // the user has chosen
            });
    // The model reads the levels above the folder in the background and sorts the rows each
    // brings in afterwards, which pushes the folder out of view: until its own level is in and
    // sorted, the folder is shown again as each level comes in and after each sort.
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        if (!revealing_) return;
        const QString level = listPath(loaded);
        // Only loads of the folder itself or of a level on its path count. The added separator
        // stops, for example, "/data/x" from counting as a level above "/data/xy".
        const QString below = level.endsWith(QLatin1Char('/')) ? level : level + QLatin1Char('/');
        if (folderPath_ != level && !folderPath_.startsWith(below)) return;
        // Once the folder's parent has loaded, the folder's own row exists, so the next sort is
        // the last one the reveal waits for.
        if (QFileInfo(folderPath_).absolutePath() == level) lastLevelIn_ = true;
        showFolder();
    });
    connect(model_, &QFileSystemModel::layoutChanged, this, [this] {
        if (!revealing_) return;
        showFolder();
        // The reveal ends with the first sort after the parent level has come in.
        if (lastLevelIn_) revealing_ = false;
    });
    showHelpOnF1(this, [this] { showExportHelp(); });
    fillDrives();
}

// Lists the root of every valid, ready volume plus the program's root folder, with duplicates
// removed and sorted. Each entry keeps its path as item data, so setFolderPath can find it and
// driveChosen can read it.
void location::fillDrives() {
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady()) roots << volume.rootPath();
    const QString home = listPath(platform::Folders::rootFolder());
    roots << home;
    roots.removeDuplicates();
    std::sort(roots.begin(), roots.end());
    for (const QString& r : roots) driveList_->addItem(r, r);
}

void location::load() {
    const data::Settings& g = data::settings();
    platform::yieldEvents();
    // The long-names box stays hidden unless the format's entry asks for it.
    longNamesBox_->hide();
    const LocationLoad l = loadLocation(code_, run_);
    const ExportFormat* f = exportFormat(code_);

    // For 'A', both id lists are filled and start with no selection, so an id that cannot be
    // selected leaves its list empty.
    if (code_ == QLatin1Char('A')) {
        for (int id = 0; id < kAmiIdCount; ++id) {
            amiGroupList_->addItem(amiGroupEntry(id));
            amiMarketList_->addItem(amiMarketEntry(id));
        }
        amiGroupList_->setCurrentIndex(-1);
        amiMarketList_->setCurrentIndex(-1);
        // An id its list does not hold is reported as the failed selection it is; the list
        // then shows no entry, and "&OK" keeps the stored id.
        for (auto [list, index] :
             {std::pair{amiGroupList_, l.amiGroup}, {amiMarketList_, l.amiMarket}}) {
            if (index < 0)
                (void)data::runStep([] {
                    return platform::Status::error(380, QStringLiteral("Invalid property value"));
                });
            list->setCurrentIndex(index);
        }
    }
    // For 'P', the extension list is filled here, and arrangeFrames selects the stored extension.
    if (code_ == QLatin1Char('P')) {
        extensionList_->addItems(prnExtensionEntries());
        extensionList_->setCurrentIndex(-1);  // only a known extension selects an entry
    }

    // The folder prompt has no switch: Yes is checked and then hidden, so shell::arrangeFrames is
    // always asked with the switch on.
    if (code_ == QLatin1Char('T')) {
        formatLabel_->hide();
        yesOption_->setChecked(true);
        yesOption_->hide();
        noOption_->hide();
        folderLabel_->setText(l.label2);
        setWindowTitle(l.caption);
    } else {
        formatLabel_->setText(l.caption);
        folderLabel_->setText(l.label2);
        longNamesBox_->setText(QStringLiteral("Export long names"));
        longNamesBox_->setChecked(l.longNames);
        longNamesBox_->setVisible(f && f->box == LongNamesBox::Shown);
        yesOption_->setChecked(l.switchOn);  // Yes runs its checks
        setWindowTitle(l.caption);
    }
    // A stored switch that is off checks No, so one of the pair is checked before the frames are
    // arranged.
    if (!yesOption_->isChecked()) noOption_->setChecked(true);
    // The folder is set before arrangeFrames so the tree starts its reveal while the frames are
    // laid out.
    setFolderPath(l.folder);
    arrangeFrames();
    // Checking the button fires limitChosen, which passes that limit to storeFolderLimit.
    limitOption(folderLimitChoice(g.metastockFolderLimit))->setChecked(true);
}

// Shows the frames that shell::arrangeFrames picks for the code and the switch, and keeps its
// design height. For 'P' it also reselects the stored extension when that extension has an entry,
// and the open-interest choice, where "0" means No.
void location::arrangeFrames() {
    const FrameLayout l = shell::arrangeFrames(code_, yesOption_->isChecked());
    switchFrame_->setVisible(l.frame1);
    folderFrame_->setVisible(l.frame2);
    limitFrame_->setVisible(l.frame3);
    prnFrame_->setVisible(l.frame4);
    amiFrame_->setVisible(l.frame5);
    heightTwips_ = l.heightTwips;
    if (code_ == QLatin1Char('P')) {
        const data::Settings& g = data::settings();
        if (const int i = prnExtensionIndex(g.prnExtension); i >= 0)
            extensionList_->setCurrentIndex(i);
        (g.prnOpenInterest == QLatin1String("0") ? openInterestNo_ : openInterestYes_)
            ->setChecked(true);
    }
    // The design's size, but never smaller than the controls need.
    layout()->invalidate();
    // activate after invalidate recomputes the layout for the frames just shown or hidden, so
    // totalMinimumSize takes them into account.
    layout()->activate();
    const QSize least = layout()->totalMinimumSize();
    const int dpi = logicalDpiY();
    // kNonClientTwips is taken off the design height because setFixedSize sizes the client area,
    // without the title bar and borders.
    setFixedSize(std::max(least.width(), twipsToPixels(kWidthTwips, dpi)),
                 std::max(least.height(), twipsToPixels(heightTwips_ - kNonClientTwips, dpi)));
}

// Unchecking Yes does nothing here. If confirmSwitchOn refuses, No is checked instead, and its
// handler re-arranges the frames, so this path returns without doing that itself.
void location::switchYes(bool on) {
    if (!on) return;
    if (!confirmSwitchOn(code_)) {
        noOption_->setChecked(true);  // runs the No handler
        return;
    }
    arrangeFrames();
}

// Only the button being checked stores its limit; the one being unchecked is ignored.
void location::limitChosen(int limit, bool on) {
    if (on) storeFolderLimit(limit);
}

// Expands the folder if the model already holds it, records it, and starts a fresh reveal. It then
// selects a drive entry without firing driveChosen: the program root folder's entry for any path
// inside that folder, otherwise the entry of the path's volume, or no entry when neither is
// listed.
void location::setFolderPath(const QString& path) {
    const QString p = listPath(path);
    const QModelIndex index = model_->index(p);
    if (index.isValid()) folderList_->expand(index);
    folderPath_ = p;
    revealing_ = true;
    lastLevelIn_ = false;
    showFolder();
    const QString volume = listPath(QStorageInfo(p).rootPath());
    const QString home = listPath(platform::Folders::rootFolder());
    const QSignalBlocker block(driveList_);
    int i = p == home || p.startsWith(home + QLatin1Char('/')) ? driveList_->findData(home) : -1;
    if (i < 0) i = driveList_->findData(volume);
    driveList_->setCurrentIndex(i);
}

// Does nothing until the model knows the folder. showingFolder_ marks the selection as the
// dialog's own, so the currentChanged handler keeps revealing_ on.
void location::showFolder() {
    const QModelIndex index = model_->index(folderPath_);
    if (!index.isValid()) return;
    showingFolder_ = true;
    folderList_->setCurrentIndex(index);
    showingFolder_ = false;
    folderList_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void location::driveChosen(int index) {
    const QString root = driveList_->itemData(index).toString();
    // Moves the tree to the chosen root only if it is still a folder.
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

// For 'T' the run decides. A closing answer accepts the dialog; otherwise, if isInMetaStockRoot
// rejects the folder, the tree goes back to the folderMetastock setting. Other codes send every
// control's value, including those in hidden frames, and accept only when storeExportSettings says
// the dialog closes.
void location::okClicked() {
    if (code_ == QLatin1Char('T')) {
        if (xport::promptAccept(*run_, folderPath_) == xport::PromptAnswer::Closes) {
            // closing_ lets the overridden reject and closeEvent pass for the folder prompt.
            closing_ = true;
            accept();
        } else if (!xport::isInMetaStockRoot(folderPath_)) {
            setFolderPath(data::settings().folderMetastock);
        }
        return;
    }
    LocationChoice c;
    c.switchOn = yesOption_->isChecked();
    c.folder = folderPath_;
    c.longNames = longNamesBox_->isChecked();
    c.amiGroup = amiGroupList_->currentIndex();
    c.amiMarket = amiMarketList_->currentIndex();
    // When no extension is selected, an empty string is sent.
    c.prnExtension =
        extensionList_->currentIndex() >= 0 ? extensionList_->currentText() : QString();
    c.openInterestNo = openInterestNo_->isChecked();
    if (storeExportSettings(code_, c, menu_) == StoreResult::Closes) {
        closing_ = true;
        accept();
    }
}

// The folder prompt first asks the run, and stays open when the answer is Stays. Otherwise
// closing_ is set and QDialog::reject is called directly, past this class's own reject.
void location::cancelClicked() {
    if (code_ == QLatin1Char('T') && xport::promptCancel(*run_) == xport::PromptAnswer::Stays)
        return;
    closing_ = true;
    QDialog::reject();
}

// Opens the new-folder dialog starting from the current folder, and moves the tree to the folder
// it created when that dialog is accepted.
void location::newClicked() {
    Maakfolder dialog(folderPath_, this);
    if (dialog.exec() == QDialog::Accepted) setFolderPath(dialog.createdPath());
}

void location::showExportHelp() { data::Showhelp(QString(), this, kHelpTopic); }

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
    // Dialogs for other codes, and a folder prompt with closing_ set, close normally.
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

// The close box and Esc do nothing for the folder prompt until okClicked or cancelClicked sets
// closing_; every other code rejects normally.
void location::reject() {
    if (code_ == QLatin1Char('T') && !closing_) return;  // Esc and the close box
    QDialog::reject();
}

}  // namespace shell

/*
 * Rebuilds the program database's table of MetaStock securities and their folders.
 * FolderTableRebuild first lists the configured root and every subfolder depth first, parent
 * before children. It then reads each folder the library recognises and inserts one row per
 * security in a transaction per folder. MSDatabaseload is the modal wait window that drives the
 * rebuild: it starts it from a zero-delay timer once shown and feeds its progress callbacks into
 * two bars and the status panel. Until the rebuild finishes, Cancel, Escape and the close box only
 * set the shared stopDownload flag, which the walk reads between steps.
 */
#include "export/msdatabaseload.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/foldertable.h"
#include "data/globals.h"
#include "data/programdb.h"
#include "metastock/metasteps.h"
#include "platform/events.h"
#include "platform/metalib.h"

namespace xport {

namespace ml = platform::metalib;

namespace {

// One row to store: the security's symbol and its data file, as the reader reports them.
struct TableRow {
    QString ticker, map;
};

// The immediate subfolders in the order the folder listing gives them (by name). Linked
// folders are left out, so that a link back up the tree cannot make the walk endless.
QStringList subfolders(const QString& path) {
    QStringList out;
    if (path.trimmed().isEmpty()) return out;  // no MetaStock folder set: not the current one
    const QDir dir(path);
    for (const QString& name :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        out.append(dir.filePath(name));
    return out;
}

// Progress callbacks are optional; an unset one is passed over.
void call(const std::function<void(int)>& f, int value) {
    if (f) f(value);
}

// The rows of one folder in one transaction: a failing insert loses its row alone.
void insertRows(platform::Database& db, const std::vector<TableRow>& rows) {
    if (rows.empty() || !db.isOpen()) return;
    data::noteFolderTableChanged();
    platform::Transaction t(db);
    data::FolderRowInserter insert(db);
    // When the inserter cannot be prepared, the whole folder gets one log line and no rows are
    // stored.
    if (!insert.status().ok()) return data::writeLog(insert.status().description());
    for (const TableRow& row : rows)
        if (const platform::Status st = insert.insert(row.ticker, row.map); !st.ok())
            data::writeLog(st.description());
    // A failed commit is only logged, and the rebuild goes on with the next folder.
    if (const platform::Status st = t.commit(); !st.ok()) data::writeLog(st.description());
}

}  // namespace

// Only a reference to the run state is kept, so the RunState must outlive the rebuild;
// stopDownload is read through it.
FolderTableRebuild::FolderTableRebuild(const data::RunState& run, Progress progress)
    : run_(run), progress_(std::move(progress)) {}

// A yield_ callback, when set, takes the place of the built-in pacer.
void FolderTableRebuild::yield() const {
    if (yield_)
        yield_();
    else
        pacer_.yield();
}

void FolderTableRebuild::run() {
    const data::Settings& s = data::settings();
    platform::Database db;
    // A database that fails to open is only logged; the walk still runs, and insertRows then
    // stores nothing because db is not open.
    if (const platform::Status st = data::openProgramDatabase(db); !st.ok())
        data::writeLog(st.description());
    data::writeLog(QStringLiteral("Activating metastock dll"));
    {
        // The scope ends the clsData object before the folder walk begins.
        data::clsData table;
        // The walk goes on whatever the answer: the table is only a cache, and the dialog has
        // shown the failure.
        (void)table.leegmetastock();
    }
    folders_.clear();
    const QString root = s.folderMetastock;
    // The root is listed even when it is not a MetaStock folder; readFolder then passes over it.
    folders_.append(root);
    data::writeLog(QStringLiteral("reading ") + root);
    yield();
    for (const QString& sub : subfolders(root)) {
        yield();
        scanFolders(sub);
    }
    // The folder bar runs from 0 to count - 1, so the last index fills it. With the root alone,
    // count - 1 is 0 and the maximum becomes 1 instead: one folder gives a maximum of 1, five
    // folders give 4.
    call(progress_.folderMaximum, folders_.size() - 1 > 0 ? int(folders_.size()) - 1 : 1);
    for (int k = 0; k < folders_.size(); ++k) {
        yield();
        call(progress_.folderValue, k);
        readFolder(folders_[k], db);
        yield();
        // Checked here as well, because the check inside readFolder only leaves that folder's
        // loop.
        if (run_.stopDownload) break;
    }
    // Empties the folder bar once the walk ends or stops.
    call(progress_.folderValue, 0);
}

void FolderTableRebuild::scanFolders(const QString& path) {
    // Once a stop is requested, no further subfolders are listed.
    if (run_.stopDownload) return;
    data::writeLog(QStringLiteral("reading ") + path);
    // The parent is appended before its subfolders are visited, so folders_ holds the tree in
    // pre-order, sorted by name at each level.
    folders_.append(path);
    for (const QString& sub : subfolders(path)) {
        yield();
        scanFolders(sub);
    }
}

void FolderTableRebuild::readFolder(const QString& path, platform::Database& db) {
    ml::metaReader reader;
    // Folders the reader does not recognise are passed over without a log line or a progress
    // update.
    if (!reader.isMetaFolder(path)) return;
    data::writeLog(QStringLiteral("Opening ") + path);
    if (progress_.folderShown) progress_.folderShown(path);
    if (const platform::Status st = reader.openFolder(path); !st.ok()) {
        data::writeLog(st.description());
        return;
    }
    call(progress_.securityMaximum, reader.securityCount());
    std::vector<TableRow> rows;
    int count = 0;
    while (reader.securitiesLeft() > 0) {
        yield();
        if (run_.stopDownload) break;
        // The count rises before the security is read, so the bar shows the one being read.
        call(progress_.securityValue, ++count);
        yield();
        // A folder whose reading fails is left at once: going on would read the same security
        // again and again.
        if (const platform::Status st = reader.nextSecurity(); !st.ok()) {
            data::writeLog(st.description());
            break;
        }
        const QString file = reader.securityFile(), symbol = reader.securitySymbol();
        if (detail::logging())
            data::writeLog(QStringLiteral("found ") + file + QLatin1Char(' ') + symbol);
        // Rows are gathered for the whole folder and stored only after it is closed, so a stop or
        // a read failure still stores the rows found before it.
        rows.push_back({symbol, file});
    }
    (void)reader.closeFolder();  // cannot fail
    insertRows(db, rows);
}

// ---- the window ----

MSDatabaseload::MSDatabaseload(data::RunState& run, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint),
      run_(run) {
    setWindowTitle(QStringLiteral("Please Wait"));
    setModal(true);
    waitLabel_ = new QLabel(QStringLiteral("Reading Metastock-Database....."), this);
    cancelButton_ = new QPushButton(QStringLiteral("&Cancel"), this);
    // With autoDefault off, Enter does not press Cancel when the button has focus.
    cancelButton_->setAutoDefault(false);
    securityBar_ = new QProgressBar(this);
    folderBar_ = new QProgressBar(this);
    for (QProgressBar* bar : {securityBar_, folderBar_}) {
        // A 0 to 1 range at value 0 shows empty bars until the rebuild sets the real maxima.
        bar->setRange(0, 1);
        bar->setValue(0);
        bar->setTextVisible(false);
    }
    statusBar_ = new QStatusBar(this);
    statusBar_->setSizeGripEnabled(false);
    waitLabel_->setObjectName(QStringLiteral("Label1"));
    cancelButton_->setObjectName(QStringLiteral("Command1"));
    securityBar_->setObjectName(QStringLiteral("ProgressBar2"));
    folderBar_->setObjectName(QStringLiteral("ProgressBar1"));
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    // Found again by the name "panel1" in rebuild, where it shows the folder being read.
    auto* panel = new QLabel(statusBar_);
    panel->setObjectName(QStringLiteral("panel1"));
    statusBar_->addWidget(panel, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(waitLabel_, 1);
    top->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(securityBar_);
    layout->addWidget(folderBar_);
    layout->addWidget(statusBar_);
    // The width is at least 420 and the height comes from the layout's size hint.
    setFixedSize(qMax(sizeHint().width(), 420), sizeHint().height());

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centres the window using the width and height of the primary screen.
        move((area.width() - width()) / 2, (area.height() - height()) / 2);
    }
    connect(cancelButton_, &QPushButton::clicked, this, &MSDatabaseload::cancel);
}

void MSDatabaseload::showModal(data::RunState& run, QWidget* parent) {
    MSDatabaseload window(run, parent);
    window.exec();
}

void MSDatabaseload::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (started_) return;
    started_ = true;
    QTimer::singleShot(0, this, &MSDatabaseload::rebuild);
}

void MSDatabaseload::closeEvent(QCloseEvent* event) {
    // After the rebuild, closing works as usual; before it, the close becomes a stop request.
    if (finished_) return QDialog::closeEvent(event);
    cancel();  // the rebuild stops and closes the window
    // Ignoring the event keeps the window open; rebuild closes it through done once the walk has
    // stopped.
    event->ignore();
}

void MSDatabaseload::reject() {
    // Escape arrives here; before the rebuild has finished, it only requests a stop.
    if (finished_) return QDialog::reject();
    cancel();
}

// Only sets the flag; the rebuild sees it at its next check.
void MSDatabaseload::cancel() { run_.stopDownload = true; }

void MSDatabaseload::rebuild() {
    auto* panel = statusBar_->findChild<QLabel*>(QStringLiteral("panel1"));
    FolderTableRebuild::Progress p;
    p.folderMaximum = [this](int max) { folderBar_->setMaximum(max); };
    p.folderValue = [this](int v) { folderBar_->setValue(v); };
    // Clamped to 1, because a QProgressBar whose minimum and maximum are both 0 shows a busy
    // indicator for an empty folder.
    p.securityMaximum = [this](int max) { securityBar_->setMaximum(qMax(max, 1)); };
    p.securityValue = [this](int v) {
        // Widens the bar when more securities are read than the reader first reported.
        if (v > securityBar_->maximum()) securityBar_->setMaximum(v);
        securityBar_->setValue(v);
    };
    p.folderShown = [panel](const QString& path) {
        panel->setText(path);
        // Repaints at once, because the rebuild holds the event loop between yields.
        panel->repaint();
    };
    FolderTableRebuild rebuild(run_, std::move(p));
    rebuild.run();
    // Set before done, so that closeEvent and reject pass through to QDialog from then on.
    finished_ = true;
    done(QDialog::Accepted);
}

}  // namespace xport

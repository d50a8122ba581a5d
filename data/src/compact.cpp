#include "data/compact.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <map>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/programdb.h"
#include "data/shellroutines.h"
#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/folders.h"

namespace data {

using platform::Database;
using platform::Status;

QString compactWorkFilePath() {
    return platform::Folders::programFile(g().edition == kEditionVelkaron
                                              ? QStringLiteral("velkaron.tmp")
                                              : QStringLiteral("mirandex.tmp"));
}

namespace {

constexpr qint32 kHelpTopic = 50;

Status fail(const QString& text) { return Status::error(platform::err::kDatabase, text); }

std::map<QString, qint64> rowCounts(Database& db, Status* st) {
    std::map<QString, qint64> counts;
    auto tables = db.query(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                       "'sqlite_%'"),
        {}, st);
    for (const auto& t : tables) {
        if (!st->ok()) break;
        // Table names come from the database's own catalogue.
        QString name = t.text(0);
        QString quoted = QLatin1Char('"') + QString(name).replace("\"", "\"\"") + QLatin1Char('"');
        auto n = db.scalar(QStringLiteral("SELECT count(*) FROM ") + quoted, {}, st);
        counts[name] = n ? std::get<std::int64_t>(*n) : -1;
    }
    return counts;
}

Status compactInto(const QString& source, const QString& target) {
    if (QFile::exists(target)) {
        writeLog(QStringLiteral("removing stale compact work file ") + target);
        if (!QFile::remove(target)) return fail(QStringLiteral("Cannot remove ") + target);
    }
    Database src;
    Status st = src.open(source);
    if (!st.ok()) return st;
    st = src.exec(QStringLiteral("VACUUM INTO ?"), {target});
    if (!st.ok()) return st;
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    Database copy;
    st = copy.open(target);
    if (!st.ok()) return st;
    auto check = copy.scalar(QStringLiteral("PRAGMA integrity_check"), {}, &st);
    if (!st.ok()) return st;
    if (!check || !std::holds_alternative<QString>(*check) || std::get<QString>(*check) != "ok")
        return fail(QStringLiteral("The compacted database is damaged"));
    Status a, b;
    auto before = rowCounts(src, &a);
    auto after = rowCounts(copy, &b);
    if (!a.ok()) return a;
    if (!b.ok()) return b;
    if (before != after) return fail(QStringLiteral("The compacted database is incomplete"));
    return {};
}

}  // namespace

bool compactDatabase(const QString& source, const QString& target) {
    platform::yieldEvents();
    Status st = compactInto(source, target);
    if (st.ok()) return true;
    QFile::remove(target);
    platform::msgBox(st.description(), platform::Buttons::Ok, platform::Icon::Exclamation,
                     g().appTitle);
    return false;
}

bool runCompaction() {
    const QString database = databasePath();
    const QString work = compactWorkFilePath();
    bool ok;
    {
        platform::BusyCursor busy;
        ok = compactDatabase(database, work);
    }
    if (!ok) return false;
    // rename() puts the checked copy in place in one step: there is never a moment without a
    // database, and on failure the original stays as it was.
    if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(database).constData()) !=
        0) {
        QFile::remove(work);
        platform::msgBox(QStringLiteral("Unable to replace the database; it was left unchanged"),
                         platform::Buttons::Ok, platform::Icon::Exclamation, g().appTitle);
        return false;
    }
    platform::msgBox(QStringLiteral("Database Compact/Repair Succeeded"), platform::Buttons::Ok,
                     platform::Icon::None, g().appTitle);
    return true;
}

CompactWindow::CompactWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Compact/Repair Database"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    workingLabel_ = new QLabel(QStringLiteral("Working, Please wait................."), this);
    QFont f = workingLabel_->font();
    f.setBold(true);
    workingLabel_->setFont(f);
    workingLabel_->setAlignment(Qt::AlignCenter);
    workingLabel_->hide();
    workingLabel_->setObjectName(QStringLiteral("Label1"));
    startButton_ = new QPushButton(QStringLiteral("&Start"), this);
    startButton_->setObjectName(QStringLiteral("Command1"));
    cmdHelp_ = new QPushButton(QStringLiteral("&Help"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(startButton_);
    buttons->addWidget(cmdHelp_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(workingLabel_);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(320, 110)));
    connect(startButton_, &QPushButton::clicked, this, &CompactWindow::start);
    connect(cmdHelp_, &QPushButton::clicked, this, &CompactWindow::showCompactHelp);
}

void CompactWindow::start() {
    workingLabel_->show();
    setEnabled(false);
    // The window closes either way: a failure has been shown, and the database was left as it
    // was.
    (void)runCompaction();
    setEnabled(true);
    close();
}

void CompactWindow::showCompactHelp() { Showhelp(QString(), this, kHelpTopic); }

void CompactWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        showCompactHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace data

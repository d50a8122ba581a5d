#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <functional>

#include "data/globals.h"
#include "export/excel.h"
#include "exportenv.h"
#include "platform/events.h"
#include "platform/folders.h"
#include "platform/workbook.h"

// The Excel export's test ground: the export folders, the installed template, logging on.
class ExcelEnv : public ExportEnv {
  protected:
    void SetUp() override {
        ExportEnv::SetUp();
        ASSERT_TRUE(xport::installExcelTemplate().ok());
        data::editSettings([&](data::Settings& s) {
            s.useExcel = true;
            s.logToFile = -1;
        });
    }

    // The rows of the sheet "Blad1" as texts.
    static QList<QStringList> sheet(const QString& path) {
        platform::Workbook wb;
        QList<QStringList> rows;
        EXPECT_TRUE(platform::Workbook::load(path, &wb).ok()) << path.toStdString();
        const int s = wb.sheetIndex(QStringLiteral("Blad1"));
        if (s < 0) return rows;
        for (int r = 0; r < wb.rowCount(s); ++r) rows << wb.rowTexts(s, r);
        return rows;
    }

    // Lets the message loop run until no writer is busy (a safety limit keeps a fault from
    // hanging the test run).
    static void waitIdle(const std::vector<const xport::ewriter*>& writers) {
        QDeadlineTimer limit(20000);
        auto busy = [&] {
            for (const auto* w : writers)
                if (w->Busy()) return true;
            return false;
        };
        while (busy() && !limit.hasExpired()) platform::yieldEvents();
        ASSERT_FALSE(busy());
    }
};

// Makes a folder refuse new files, as a workbook held by another program refuses to be
// replaced. Permissions stop other users; for root the folder is made immutable.
class Unwritable {
  public:
    explicit Unwritable(const QString& folder) : folder_(folder) {
        QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (refuses()) return;
        const int fd = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0) ::close(fd);
    }
    ~Unwritable() { release(); }

    // False when this system lets the folder take files all the same.
    bool refuses() const {
        QFile probe(folder_ + QStringLiteral("/.probe"));
        if (!probe.open(QIODevice::WriteOnly)) return true;
        probe.close();
        probe.remove();
        return false;
    }

    void release() {
        if (immutable_) {
            const int fd = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0) ::close(fd);
            immutable_ = false;
        }
        QFile::setPermissions(
            folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

  private:
    QString folder_;
    bool immutable_ = false;
};

// Scripted answers, with a look at each message before it is answered.
class WatchedDialogs : public platform::ScriptedDialogs {
  public:
    std::function<void(const platform::ShownMessage&)> onMessage;
    platform::Answer message(const platform::ShownMessage& msg) override {
        if (onMessage) onMessage(msg);
        return ScriptedDialogs::message(msg);
    }
};

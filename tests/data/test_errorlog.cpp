/*
 * Tests the error log and the file-error dialog. The log's file name follows the application
 * title, lines are written only while the logToFile setting is on, and each line is lower-cased
 * with the configured hosts replaced. Remote text is cut and its control characters escaped before
 * it reaches the log. The dialog turns a status into a title, text and answer, and runStep repeats
 * a failing step until the user ignores it or, on Abort, closes the open files.
 */
#include <QFile>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/runstate.h"
#include "data/settings.h"
#include "platform/folders.h"
#include "platform/textfile.h"
#include "testenv.h"

using data::g;

namespace {

class ErrorLog : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        // The log's file name is taken from the application title, so it is fixed before each
        // test.
        g().appTitle = "Velkaron";
    }
    QByteArray log() {
        QFile f(data::logFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ErrorLog, LogIsNamedAfterTheProductAndOffByDefault) {
    EXPECT_EQ(data::logFilePath(), path("Velkaron.log"));
    // With default settings logging is off, so writing creates no file at all.
    data::writeLog("Nothing");
    EXPECT_FALSE(QFile::exists(data::logFilePath()));
}

TEST_F(ErrorLog, LinesAreLowerCasedWithTheMakersHostsReplaced) {
    data::editSettings([&](data::Settings& s) { s.logToFile = 1; });
    data::saveSetting("host.ownquoteserver", "10.1.2.3");
    data::saveSetting("host.support", "Help.Maker-Site.com");
    // The host values saved just above are matched without case (the second one appears
    // upper-cased in its line) and replaced by fixed host text; the whole line is lower-cased and
    // ends in CRLF.
    data::writeLog("GET http://10.1.2.3/x7715b/OWN.asp?s=ABN.AS");
    // An empty message still writes an empty CRLF line.
    data::writeLog("");
    data::writeLog("see HELP.MAKER-SITE.com/faq");
    EXPECT_EQ(log(),
              "get http://download.finance.yahoo.com/x7715b/own.asp?s=abn.as\r\n"
              "\r\n"
              "see finance.yahoo.com/faq\r\n");
    data::clearLog();
    EXPECT_FALSE(QFile::exists(data::logFilePath()));
    data::editSettings([&](data::Settings& s) { s.logToFile = 0; });
    // A file written directly, with logging off, shows that clearLog does not depend on the
    // setting.
    ASSERT_TRUE(platform::appendLine(data::logFilePath(), "kept").ok());
    data::clearLog();  // deletes even with logging off
    EXPECT_FALSE(QFile::exists(data::logFilePath()));
}

// Remote text reaches the log cut short, with its control characters shown.
TEST_F(ErrorLog, RemoteTextIsCutAndItsControlCharactersEscaped) {
    // CR, LF and tab become backslash letters; other control characters, including 0x7f and 0x85,
    // become \x with two hex digits.
    EXPECT_EQ(data::logExcerpt(u"a\r\nb\tc\x01\x7f\x85"
                               u"d"),
              "a\\r\\nb\\tc\\x01\\x7f\\x85d");
    // With a limit of 3, three characters are kept and the full length is appended.
    EXPECT_EQ(data::logExcerpt(u"abcdef", 3), "abc... (6 characters)");
    EXPECT_EQ(data::logExcerpt(QString(1000, 'x')).size(), 300 + 21);  // "... (1000 characters)"
    data::editSettings([&](data::Settings& s) { s.logToFile = 1; });
    data::writeLog(QString(1 << 20, 'Y'));  // a caller that forgot to cut it
    // writeLog itself bounds what it writes, so a 1 MiB line adds under 4200 bytes to the file.
    EXPECT_LT(log().size(), 4200);
    data::editSettings([&](data::Settings& s) { s.logToFile = 0; });
}

TEST_F(ErrorLog, DialogTitlesTextsAndAnswers) {
    data::editSettings([&](data::Settings& s) { s.logToFile = 1; });
    struct Case {
        platform::Status error;
        platform::Answer answer;
        data::ErrorAnswer expected;
        QString title;
        QString text;
    };
    // The title is "Error" and the status number; some messages are replaced by the program's own
    // text, error 70 puts its text before the system message, and error 3146 passes its message
    // through unchanged.
    const Case cases[] = {
        {platform::Status::error(7, "Out of memory"), platform::Answer::Retry,
         data::ErrorAnswer::Retry, "Error 7", "Insuficient memory"},
        {platform::Status::error(3146, "disk I/O error"), platform::Answer::Ignore,
         data::ErrorAnswer::Ignore, "Error 3146", "disk I/O error"},
        {platform::Status::error(61, "Disk full"), platform::Answer::Abort,
         data::ErrorAnswer::Abort, "Error 61", "Drive full"},
        {platform::Status::error(70, "Permission denied: /q/a.prn"), platform::Answer::Ignore,
         data::ErrorAnswer::Ignore, "Error 70", "Can not open file\r\nPermission denied: /q/a.prn"},
    };
    for (const Case& c : cases) {
        dialogs().clear();
        dialogs().answer(c.answer);
        EXPECT_EQ(data::fileErrorDialog(c.error), c.expected);
        ASSERT_EQ(dialogs().shown().size(), 1u);
        EXPECT_EQ(dialogs().shown()[0].title, c.title);
        EXPECT_EQ(dialogs().shown()[0].text, c.text);
        EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::AbortRetryIgnore);
    }
    // Each dialog also logs one line, lower-cased like every log line.
    EXPECT_EQ(log(), "error\r\nerror\r\nerror\r\nerror\r\n");
}

TEST_F(ErrorLog, RunStepRetriesUntilIgnoredAndAbortClosesEveryFile) {
    int tries = 0;
    // Answers are taken in queue order: two Retries, then Ignore, so the step runs three times and
    // runStep returns true.
    dialogs().answer(platform::Answer::Retry);
    dialogs().answer(platform::Answer::Retry);
    dialogs().answer(platform::Answer::Ignore);
    EXPECT_TRUE(data::runStep([&] {
        ++tries;
        return platform::Status::error(53, "File not found");
    }));
    EXPECT_EQ(tries, 3);

    // A run's bulk file: after the Abort its number is stale, which the run sees before use.
    const data::OpenBulkFile ami1{
        platform::OpenFiles::open(path("ami1.txt"), platform::OpenFiles::Mode::Output),
        path("ami1.txt")};
    ASSERT_TRUE(ami1.isOpenAs(path("ami1.txt")));
    // Abort makes runStep return false and closes every open file, so the bulk file's number no
    // longer refers to an open file.
    dialogs().answer(platform::Answer::Abort);
    EXPECT_FALSE(data::runStep([] { return platform::Status::error(61, "Disk full"); }));
    EXPECT_FALSE(platform::OpenFiles::isOpen(ami1.number));
    EXPECT_FALSE(ami1.isOpenAs(path("ami1.txt")));
}

}  // namespace

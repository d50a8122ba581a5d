/*
 * Tests the import through a replaceable automation seam. A `Recording` is shared by a
 * `RecordedAutomation` and every `RecordedObject` it creates. Each call is logged as one text
 * line, so a test compares the whole sequence of creations, calls and releases. Scripted answers
 * drive the paths: `Visible` values come from a queue, and creation or `Import` can be made to
 * fail. The second fixture restores the default service and instead runs a shell script named in
 * the settings. That script writes its arguments to a file and exits with a chosen code.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <deque>

#include "data/settings.h"
#include "export/amibroker.h"
#include "exportenv.h"
#include "platform/folders.h"

using xport::AmiBrokerAutomation;
using xport::AmiBrokerObject;

namespace {

// Records every call into AmiBroker's automation, answering `Visible` from a script.
struct Recording {
    // One entry per call, in call order. "release" marks an object's destruction, so the log shows
    // each created object being dropped before the next creation.
    QStringList calls;
    // Each `Visible` call takes the front value, so a test queues one answer per creation it
    // expects; an empty queue answers -1.
    std::deque<int> visible;  // dry: shown
    // When false, `create` sets status 429 and returns no object.
    bool installed = true;
    // When true, `Import` is still logged and then returns error 440; the tests show no
    // `RefreshAll` follows.
    bool importFails = false;
    // Overwritten on every `create` with the override cursor's shape, or `Qt::ArrowCursor` when no
    // override cursor is set.
    Qt::CursorShape cursorAtCreate = Qt::ArrowCursor;
};

// One object per successful `create`; it writes into the same `Recording` as its automation.
class RecordedObject : public AmiBrokerObject {
  public:
    explicit RecordedObject(Recording& r) : r_(r) {}
    ~RecordedObject() override { r_.calls << "release"; }
    int Visible() override {
        int v = -1;
        if (!r_.visible.empty()) {
            v = r_.visible.front();
            r_.visible.pop_front();
        }
        // Logged after the value is chosen, so the log holds the answer the code under test
        // received.
        r_.calls << QString("Visible %1").arg(v);
        return v;
    }
    platform::Status Import(int type, const QString& path, const QString& format) override {
        // The call is logged before the failure check, so a refused import still appears in the
        // sequence.
        r_.calls << QString("Import %1 %2 %3").arg(type).arg(path, format);
        if (r_.importFails) return platform::Status::error(440, "import refused");
        return {};
    }
    platform::Status RefreshAll() override {
        r_.calls << "RefreshAll";
        return {};
    }

  private:
    Recording& r_;
};

class RecordedAutomation : public AmiBrokerAutomation {
  public:
    explicit RecordedAutomation(Recording& r) : r_(r) {}
    std::unique_ptr<AmiBrokerObject> create(const QString& name, platform::Status* st) override {
        // The name is logged as passed, so tests can tell the import's "broker.application" from
        // the install check's "Broker.Application".
        r_.calls << "create " + name;
        const QCursor* cursor = QApplication::overrideCursor();
        r_.cursorAtCreate = cursor ? cursor->shape() : Qt::ArrowCursor;
        if (!r_.installed) {
            *st = platform::Status::error(429, "ActiveX component can't create object");
            return nullptr;
        }
        return std::make_unique<RecordedObject>(r_);
    }

  private:
    Recording& r_;
};

class AmiBroker : public ExportEnv {
  protected:
    void SetUp() override {
        ExportEnv::SetUp();
        data::editSettings([&](data::Settings& s) { s.logToFile = -1; });
    }
    // The file the import reads, in the fixture's export folder.
    QString ami2() const { return path("ami2.txt"); }
    // The exact log text expected for a successful `Import` call: type 0, the `ami2.txt` path and
    // the format name.
    QString importCall() const { return "Import 0 " + ami2() + " aqd.format"; }
    Recording rec_;
    // Declared after `rec_`, so `rec_` exists when the seam is replaced. Members are destroyed in
    // reverse order, so the seam is restored before `rec_` goes away.
    platform::Scoped<RecordedAutomation> automation_{xport::amiBrokerSeam(), rec_};
};

TEST_F(AmiBroker, AnEmptyOrMissingFileIsNotImported) {
    // First an empty file, then no file: neither case may reach `create`. The empty file is left
    // in place with size 0.
    put(ami2(), "");
    xport::amiBrokerImport();
    QFile::remove(ami2());
    xport::amiBrokerImport();
    EXPECT_TRUE(QFile::exists(ami2()));
    EXPECT_EQ(QFile(ami2()).size(), 0);
    EXPECT_TRUE(rec_.calls.isEmpty());
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(AmiBroker, AShownAmiBrokerImportsAtOnceEvenAFileOfOnlyItsPreamble) {
    // A single preamble line is enough. With the `Visible` queue empty the answer is -1, so the
    // import goes ahead without any dialog.
    put(ami2(), "$FORMAT Ticker,FullName,Close,Date_MDY,Skip,Skip,Open,High,Low,Volume\r\n");
    xport::amiBrokerImport();
    EXPECT_EQ(rec_.calls, QStringList({"create broker.application", "Visible -1", importCall(),
                                       "RefreshAll", "release"}));
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(AmiBroker, AHiddenAmiBrokerIsCreatedAgainThenTheUserIsAsked) {
    put(ami2(), "line\r\n");
    // Cancel: the import goes to the hidden instance.
    rec_.visible = {0, 0};
    // Trace: the first instance answers 0 and is released; a second is created and also answers 0.
    // The dialog is then shown, and Cancel sends the import to that second instance.
    dialogs().answer(platform::Answer::Cancel);
    xport::amiBrokerImport();
    EXPECT_EQ(rec_.calls, QStringList({"create broker.application", "Visible 0", "release",
                                       "create broker.application", "Visible 0", importCall(),
                                       "RefreshAll", "release"}));
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text, "Please start Amibroker");
    EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::RetryCancel);
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");

    // Retry: created once more, and now shown.
    rec_.calls.clear();
    dialogs().clear();
    // With Retry, the second hidden instance is released and a third is created. It answers -1, so
    // it imports and no further dialog is shown.
    rec_.visible = {0, 0, -1};
    dialogs().answer(platform::Answer::Retry);
    xport::amiBrokerImport();
    EXPECT_EQ(rec_.calls, QStringList({"create broker.application", "Visible 0", "release",
                                       "create broker.application", "Visible 0", "release",
                                       "create broker.application", "Visible -1", importCall(),
                                       "RefreshAll", "release"}));
    EXPECT_EQ(dialogs().shown().size(), 1u);
}

TEST_F(AmiBroker, FailuresEndTheImportSilently) {
    put(ami2(), "line\r\n");
    // A refused import skips `RefreshAll`, but the object is still released.
    rec_.importFails = true;
    xport::amiBrokerImport();
    EXPECT_EQ(rec_.calls,
              QStringList({"create broker.application", "Visible -1", importCall(), "release"}));

    rec_.calls.clear();
    // A failed creation stops at once: no `Visible` call, and no dialog is shown.
    rec_.installed = false;
    xport::amiBrokerImport();
    EXPECT_EQ(rec_.calls, QStringList({"create broker.application"}));
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(AmiBroker, InstalledWhenTheObjectCanBeCreatedWithTheHourglassMeanwhile) {
    EXPECT_TRUE(xport::isAmiBrokerInstalled());
    // The install check creates one object and releases it straight away, without asking
    // `Visible`.
    EXPECT_EQ(rec_.calls, QStringList({"create Broker.Application", "release"}));
    // The wait cursor is set while the object is being created.
    EXPECT_EQ(rec_.cursorAtCreate, Qt::WaitCursor);
    rec_.installed = false;
    EXPECT_FALSE(xport::isAmiBrokerInstalled());
    // After a failed creation the override cursor is removed as well.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ---- the bridge command that stands in for AmiBroker here ----

class AmiBrokerBridge : public ExportEnv {
  protected:
    void SetUp() override {
        ExportEnv::SetUp();
        data::editSettings([&](data::Settings& s) { s.logToFile = -1; });
    }
    // The bridge, whatever another test left in place.
    platform::Scoped<xport::AmiBrokerAutomation> bridge_{xport::amiBrokerSeam(),
                                                         platform::DefaultService{}};
    // A bridge that writes its arguments, one a line, beside itself and exits with `code`.
    QString bridge(int code) {
        // `printf '%s\n' "$@"` writes each argument on its own line to `args.txt` beside the
        // script, and the script then exits with `code`.
        const QString script = dir_.filePath("bridge.sh");
        put(script, QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n"
                            "exit %1\n")
                        .arg(code)
                        .toUtf8());
        // Owner read, write and execute is enough for the install check to accept the script.
        QFile::setPermissions(
            script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return script;
    }
};

TEST_F(AmiBrokerBridge, OnlyAnExecutableNamedInTheSettingsCountsAsInstalled) {
    // With no setting saved, nothing counts as installed.
    EXPECT_FALSE(xport::isAmiBrokerInstalled());
    put(dir_.filePath("plain.txt"), "not a program");
    // A missing path, a plain file without execute permission, a bare name and a folder are each
    // rejected.
    for (const QString& setting : {dir_.filePath("missing"), dir_.filePath("plain.txt"),
                                   QString("bridge.sh"), dir_.path()}) {
        data::saveSetting(xport::kAmiBrokerBridgeKey, setting);
        EXPECT_FALSE(xport::isAmiBrokerInstalled()) << setting.toStdString();
    }
    data::saveSetting(xport::kAmiBrokerBridgeKey, bridge(0));
    EXPECT_TRUE(xport::isAmiBrokerInstalled());
}

TEST_F(AmiBrokerBridge, TheImportRunsTheBridgeWithTheFileAndFormatAsPlainArguments) {
    // A program folder whose path a shell would split or act on.
    const QString odd = dir_.filePath("my quotes; touch hacked");
    QDir().mkpath(odd);
    // The program folder points at `odd` for this test, so `programFile` resolves inside a path
    // holding a space and a semicolon.
    platform::Scoped<QString> program(platform::services().folders.program, odd);
    put(platform::Folders::programFile("ami2.txt"), "line\r\n");
    data::saveSetting(xport::kAmiBrokerBridgeKey, bridge(0));
    xport::amiBrokerImport();
    // Exactly two lines arrive: the full file path in one piece and then the format name. This
    // shows the path was passed as a single argument, not through a shell.
    EXPECT_EQ(bytes(dir_.filePath("args.txt")),
              (platform::Folders::programFile("ami2.txt") + "\naqd.format\n").toUtf8());
    EXPECT_TRUE(dialogs().shown().empty());

    // A bridge that fails ends the import without a message; the log says why.
    data::saveSetting(xport::kAmiBrokerBridgeKey, bridge(3));
    xport::amiBrokerImport();
    EXPECT_TRUE(dialogs().shown().empty());
    QFile log(platform::Folders::programFile("Velkaron.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(
        "amibroker import ended: the amibroker bridge failed with exit code 3"));
}

}  // namespace

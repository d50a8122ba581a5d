/*
 * Runs the AmiBroker import of the program folder's "ami2.txt" through an automation object that
 * the services seam hands out. The default automation, AmiBrokerBridge, makes objects only when
 * the bridge setting names an absolute path to an executable file; each object then runs that
 * program with the import file and format file as its arguments. amiBrokerImport checks the file,
 * gets an object, waits for a visible AmiBroker if needed, then imports and refreshes. No failure
 * is shown to the user; each one only goes to the log.
 */
#include "export/amibroker.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/settings.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/folders.h"
#include "platform/services.h"

namespace xport {

namespace {

using platform::Status;

// The run-time errors an automation object gives.
constexpr int kCannotCreateObject = 429;
constexpr int kAutomationError = 440;

// How long an import through the bridge may take before it counts as failed.
constexpr int kBridgeImportTimeoutMs = 10 * 60 * 1000;

const QString kImportFile = QStringLiteral("ami2.txt");
const QString kFormatFile = QStringLiteral("aqd.format");

// An automation object whose Import runs the bridge program as a child process and waits for it.
class BridgeObject : public AmiBrokerObject {
  public:
    explicit BridgeObject(QString command) : command_(std::move(command)) {}

    // Always nonzero, so amiBrokerImport never asks the user to start AmiBroker when the bridge is
    // in use.
    int Visible() override { return -1; }

    Status Import(int /*type*/, const QString& path, const QString& format) override {
        QProcess process;
        process.setProgram(command_);
        process.setArguments({path, format});
        // With all three streams on the null device, the child never waits for input and its
        // output needs no reading.
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start();
        if (!process.waitForStarted())
            return Status::error(
                kAutomationError,
                QStringLiteral("The AmiBroker bridge did not start: ") + process.errorString());
        // After a timeout the child is killed and waited for, so it has ended before the QProcess
        // goes out of scope.
        if (!process.waitForFinished(kBridgeImportTimeoutMs)) {
            process.kill();
            process.waitForFinished();
            return Status::error(kAutomationError,
                                 QStringLiteral("The AmiBroker bridge did not finish its import"));
        }
        // A crash counts as a failure, just as a nonzero exit code does.
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return Status::error(kAutomationError,
                                 QStringLiteral("The AmiBroker bridge failed with exit code %1")
                                     .arg(process.exitCode()));
        return {};
    }

    Status RefreshAll() override { return {}; }  // the bridge's AmiBroker redraws itself

  private:
    QString command_;
};

// A failure ends the import without a message; the log keeps why.
void logFailure(const Status& st) {
    data::writeLog(QStringLiteral("amibroker import ended: ") + st.description());
}

}  // namespace

// The name is not used. `status` is written on every path, so it must not be null; a missing,
// relative or non-executable command gives 429.
std::unique_ptr<AmiBrokerObject> AmiBrokerBridge::create(const QString& /*name*/, Status* status) {
    const QString command =
        data::getSetting(QLatin1String(kAmiBrokerBridgeKey), QString()).trimmed();
    const QFileInfo info(command);
    if (command.isEmpty() || !info.isAbsolute() || !info.isFile() || !info.isExecutable()) {
        *status = Status::error(kCannotCreateObject,
                                QStringLiteral("ActiveX component can't create object"));
        return nullptr;
    }
    *status = {};
    return std::make_unique<BridgeObject>(info.absoluteFilePath());
}

// The factory passed to the seam makes an AmiBrokerBridge.
platform::Seam<AmiBrokerAutomation>& amiBrokerSeam() {
    return platform::services().seam<AmiBrokerAutomation>(
        []() -> std::unique_ptr<AmiBrokerAutomation> {
            return std::make_unique<AmiBrokerBridge>();
        });
}

AmiBrokerAutomation& amiBrokerAutomation() { return amiBrokerSeam().get(); }

void amiBrokerImport() {
    platform::yieldEvents();
    const QString path = platform::Folders::programFile(kImportFile);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {  // creates a missing file empty, as before
        logFailure(Status::error(platform::err::kPathFileAccess, file.errorString()));
        return;
    }
    const qint64 length = file.size();
    file.close();
    // An empty file has nothing to import: no automation object is made.
    if (length == 0) return;

    AmiBrokerAutomation& automation = amiBrokerAutomation();
    Status st;
    std::unique_ptr<AmiBrokerObject> broker =
        automation.create(QStringLiteral("broker.application"), &st);
    if (!broker) return logFailure(st);
    // Each pass drops the old object before making a new one. The loop ends when an object is
    // visible or the answer is not Retry; after Cancel the import still goes ahead.
    if (broker->Visible() == 0) {
        for (;;) {
            broker.reset();
            broker = automation.create(QStringLiteral("broker.application"), &st);
            if (!broker) return logFailure(st);
            if (broker->Visible() != 0) break;
            if (platform::msgBox(QStringLiteral("Please start Amibroker"),
                                 platform::Buttons::RetryCancel, platform::Icon::None,
                                 data::g().appTitle) != platform::Answer::Retry)
                break;
        }
    }
    if (st = broker->Import(0, path, kFormatFile); !st.ok()) return logFailure(st);
    if (st = broker->RefreshAll(); !st.ok()) return logFailure(st);
}

bool isAmiBrokerInstalled() {
    platform::BusyCursor hourglass;
    Status st;
    // The object is dropped at once; only whether it could be made counts.
    return amiBrokerAutomation().create(QStringLiteral("Broker.Application"), &st) != nullptr;
}

}  // namespace xport

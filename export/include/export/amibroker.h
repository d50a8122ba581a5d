#pragma once

#include <QString>
#include <memory>

#include "platform/services.h"
#include "platform/status.h"

// The AmiBroker export's import: "ami2.txt" of the program folder handed to AmiBroker through
// its automation object, and the check that AmiBroker can be reached at all.
namespace xport {

// AmiBroker's automation object, as far as this program uses it.
class AmiBrokerObject {
  public:
    virtual ~AmiBrokerObject() = default;
    // 0 while AmiBroker's window is not shown.
    virtual int Visible() = 0;
    // Imports the file as ASCII quotes (type 0) with the named format-definition file; returns
    // when the import is done.
    virtual platform::Status Import(int type, const QString& path, const QString& format) = 0;
    virtual platform::Status RefreshAll() = 0;
};

// Creates the automation object by its name, which starts or attaches to AmiBroker; null, with
// the reason in *status, when AmiBroker cannot be reached.
class AmiBrokerAutomation {
  public:
    virtual ~AmiBrokerAutomation() = default;
    virtual std::unique_ptr<AmiBrokerObject> create(const QString& name,
                                                    platform::Status* status) = 0;
};

// The settings key naming the bridge command that stands in for AmiBroker's automation here.
inline constexpr char kAmiBrokerBridgeKey[] = "AmiBrokerBridge";

// The automation this program uses: without an AmiBroker automation object on this system,
// AmiBroker counts as installed when the settings name a bridge command (an absolute path to
// an executable file). Its object is always shown; its import runs the command, without a
// shell, with two arguments: the path of the file to import and the format file's name.
class AmiBrokerBridge : public AmiBrokerAutomation {
  public:
    std::unique_ptr<AmiBrokerObject> create(const QString& name, platform::Status* status) override;
};

// The process's automation: the bridge unless another is in place in its seam (tests put a
// double there with platform::Scoped).
AmiBrokerAutomation& amiBrokerAutomation();
platform::Seam<AmiBrokerAutomation>& amiBrokerSeam();

// Imports "ami2.txt" of the program folder into AmiBroker with the format file "aqd.format".
// An empty file is not imported. While AmiBroker is not shown the user is asked to start it
// (Retry/Cancel; after Cancel the import goes to the hidden AmiBroker). Failures end the
// import without a message; they are logged.
void amiBrokerImport();

// True when AmiBroker's automation object can be created (hourglass meanwhile).
bool isAmiBrokerInstalled();

}  // namespace xport

#pragma once

#include <QString>
#include <array>
#include <span>

#include "data/settings.h"
#include "platform/database.h"
#include "platform/status.h"

// `clslijst`: the list routines with which the Easy Configuration wizard fills lists 1 to 13
// from its market files, on a connection of its own. They work silently: a failure changes
// nothing and leaves one line in the program log.
namespace lists {

// One export format of the Easy Configuration wizard (its format number 1 to 11): its switch
// and folder in the settings row, its sub-folder of the wizard's main folder and its folder and
// use flag among the settings. AmiBroker has no folder; Excel's folder has no variable.
struct WizardExportFormat {
    int number;
    const char* selectColumn;
    const char* folderColumn;  // "" for none
    const char* subFolder;     // "" for none
    QString data::Settings::*folder;
    bool data::Settings::*use;
};
extern const std::array<WizardExportFormat, 11> kWizardExportFormats;

// A sub-folder of the main folder with one separator between them, whatever the main folder
// ends with; no separator at the end.
QString wizardSubFolder(const QString& mainFolder, const QString& name);

class clslijst {
  public:
    // Opens the connection; a failure is kept in openStatus() for the creator.
    clslijst();
    clslijst(const clslijst&) = delete;
    clslijst& operator=(const clslijst&) = delete;

    const platform::Status& openStatus() const { return openStatus_; }
    // The connection, for the wizard's own statements on it.
    platform::Database& db() { return db_; }

    // Sets the symbol's membership of list 1 to 16 and returns its stored name; empty for an
    // empty or unknown symbol and on any failure.
    QString downloaden(const QString& ticker, bool wel, int lijst);
    // Adds a symbol with its name in the market of that id (decimal text), typed "Indices" for
    // an index symbol and "Stock" otherwise. A symbol already stored is left as it is.
    void addtodatabase1(const QString& ticker, const QString& fondsnaam,
                        const QString& marktnummer);
    // Takes every symbol off list 1 to 16.
    void leegLijsten(int nummer);
    // Switches the settings row's eleven formats to exactly the chosen ones (chosen[n] for
    // format number n, 1 to 11) and points each chosen format's folder column and folder
    // variable at its sub-folder of the main folder, with a separator at its end; KBF's folder
    // is created first. The folder variables are set even when the row cannot be written; the
    // error says so, for the caller to tell the user.
    [[nodiscard]] platform::Status ExportFormats(std::span<const bool> chosen,
                                                 const QString& mainFolder);

  private:
    platform::Database db_;
    platform::Status openStatus_;
};

}  // namespace lists

#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "data/webdownload.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/services.h"

class QWidget;

// A fresh program state for each test: temporary program, temp and root folders, a temporary
// settings file, scripted dialogs, a fixed clock and the process-wide variables reset. The
// platform's services are put in place with platform::Scoped, as a test that replaces one
// itself does, and are back as they were after the test.
class TestEnv : public ::testing::Test {
  public:
    // The fixed clock's moment: years away from any real date, so that code reading the
    // system's date instead of platform::today() fails a test. A Friday.
    static QDateTime fixedNow() { return QDateTime(QDate(2041, 3, 15), QTime(10, 30, 0)); }

  protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the installed database for the edition (default: Velkaron) and sets edition and
    // appTitle as the program start does.
    void installDatabase(int edition = 4);

    QString programFolder() const;
    QString path(const QString& name) const;  // a file in the program folder
    QString logText() const;                  // the program log; empty when there is none

    platform::ScriptedDialogs& dialogs() { return **dialogs_; }
    platform::FixedClock& clock() { return **clock_; }

    QTemporaryDir dir_;

  private:
    template <class T>
    using Scoped = std::optional<platform::Scoped<T>>;
    Scoped<QString> programFolder_, tempFolder_, rootFolder_, settingsFile_;
    Scoped<platform::ScriptedDialogs> dialogs_;
    Scoped<platform::FixedClock> clock_;
    Scoped<data::ProgramUpdateOpener> programUpdate_;
};

// Whether the tests run as root, for whom file permissions refuse nothing: a fault that only
// permissions can make is skipped then, with a message saying so.
bool runsAsRoot();

// Saves a picture of the window as <name>.png in the folder VELKARON_GRAB_DIR names, so a
// developer can look at it; nothing when the variable is not set.
void grabWindow(QWidget* w, const QString& name);

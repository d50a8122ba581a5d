#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "platform/clock.h"
#include "platform/dialogs.h"

// A fresh program state for each test: temporary program, temp and root folders, a temporary
// settings file, scripted dialogs, a fixed clock and the process-wide variables reset.
class TestEnv : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the installed database for the edition (default: Velkaron) and sets edition and
    // appTitle as the program start does.
    void installDatabase(int edition = 4);

    QString programFolder() const;
    QString path(const QString& name) const;  // a file in the program folder

    platform::ScriptedDialogs& dialogs() { return *dialogs_; }
    platform::FixedClock& clock() { return *clock_; }

    QTemporaryDir dir_;

  private:
    platform::ScriptedDialogs* dialogs_ = nullptr;
    platform::FixedClock* clock_ = nullptr;
};

// Whether the tests run as root, for whom file permissions refuse nothing: a fault that only
// permissions can make is skipped then, with a message saying so.
bool runsAsRoot();

#pragma once

#include <QString>

#include "platform/database.h"
#include "platform/status.h"

namespace data {

// Sets one list flag of a symbol and removes symbols, on a connection of its own.
class Lijstinvoeg {
  public:
    // Opens the connection; a failure is kept in openStatus() for the creator.
    Lijstinvoeg();
    Lijstinvoeg(const Lijstinvoeg&) = delete;
    Lijstinvoeg& operator=(const Lijstinvoeg&) = delete;

    const platform::Status& openStatus() const { return openStatus_; }

    // Sets the list column ("list1" ... "list16", any case) of the symbol's row to the flag;
    // nothing for an empty symbol. A failing statement goes to the shared error dialog; when the
    // user aborts there, its error is returned (the caller shows nothing more). An unknown column
    // changes nothing and is returned as an error.
    platform::Status downloaden(const QString& symbol, bool flag, const QString& column);
    // Deletes the symbol's row; a failure is skipped.
    void remove(const QString& symbol);

  private:
    platform::Database db_;
    platform::Status openStatus_;
};

}  // namespace data

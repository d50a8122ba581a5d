#pragma once

#include <QDate>
#include <QString>

#include "platform/database.h"

// Helpers shared by the clsData operations.
namespace data::clsdata_detail {

// Runs one statement; the rows it changed, 0 when it failed (the error in *status).
int execChanged(platform::Database& db, const QString& sql, const platform::DbParams& params,
                platform::Status* status = nullptr);

// Runs one statement under the shared error dialog; *changed gets the rows it changed (0 when
// it failed and the user went on). False when the user aborted.
[[nodiscard]] bool runChanged(platform::Database& db, const QString& sql,
                              const platform::DbParams& params, int* changed = nullptr);

// Dates in the history table are ISO text, so they sort and compare as dates.
QString isoDate(const QDate& date);
QDate dateOf(const QString& iso);

inline bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

}  // namespace data::clsdata_detail

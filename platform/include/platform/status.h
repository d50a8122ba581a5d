#pragma once

#include <QString>

namespace platform {

// Error numbers of the run-time errors the program reports; the error dialog and its callers
// key on them, so they keep the values users and logs have always seen.
namespace err {
inline constexpr int kOutOfMemory = 7;
inline constexpr int kBadFileName = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kFileAlreadyExists = 58;
inline constexpr int kDiskFull = 61;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccess = 75;
inline constexpr int kPathNotFound = 76;
inline constexpr int kDatabase = 3146;  // any failure reported by the database engine
}  // namespace err

// The outcome of a step: ok, or an error number with its description. Cheap to copy, and
// never dropped unread: a caller that goes on after a failure says why.
class [[nodiscard]] Status {
  public:
    Status() = default;
    static Status error(int number, QString description) {
        return Status(number, std::move(description));
    }
    bool ok() const { return number_ == 0; }
    explicit operator bool() const { return ok(); }
    int number() const { return number_; }
    const QString& description() const { return description_; }

    // The questions callers ask of a failure.
    bool isOutOfMemory() const { return number_ == err::kOutOfMemory; }
    bool isNotFound() const { return number_ == err::kFileNotFound; }
    bool isPathNotFound() const { return number_ == err::kPathNotFound; }
    bool isAlreadyExists() const { return number_ == err::kFileAlreadyExists; }
    bool isDiskFull() const { return number_ == err::kDiskFull; }
    // Also what a file shows while another program (a spreadsheet) holds it locked.
    bool isPermissionDenied() const { return number_ == err::kPermissionDenied; }
    bool isDatabase() const { return number_ == err::kDatabase; }

    // "OK", or "Error 61: Disk full": for the log and for messages.
    QString toString() const {
        if (ok()) return QStringLiteral("OK");
        QString text = QStringLiteral("Error ") + QString::number(number_);
        if (!description_.isEmpty()) text += QStringLiteral(": ") + description_;
        return text;
    }

  private:
    Status(int number, QString description)
        : number_(number), description_(std::move(description)) {}
    int number_ = 0;
    QString description_;
};

}  // namespace platform

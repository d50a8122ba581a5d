#pragma once

#include <QDate>
#include <QDateTime>
#include <memory>

namespace platform {

// Today's date and the time of day come from here, so date logic is testable.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    // Today's date alone: the downloads ask it for every batch, and a whole local date-time
    // costs a time-zone conversion.
    virtual QDate today() const;
};

// A clock that stands still unless moved.
class FixedClock : public Clock {
  public:
    explicit FixedClock(QDateTime t) : t_(std::move(t)) {}
    QDateTime now() const override { return t_; }
    QDate today() const override { return t_.date(); }
    void set(QDateTime t) { t_ = std::move(t); }
    void advanceSecs(qint64 s) { t_ = t_.addSecs(s); }

  private:
    QDateTime t_;
};

// The process's clock: the system's unless another is in place (Services::clock; tests put a
// FixedClock there).
const Clock& clock();

inline QDate today() { return clock().today(); }
inline QTime timeOfDay() { return clock().now().time(); }

}  // namespace platform

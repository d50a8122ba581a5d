#pragma once

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

// The resident memory of a measured stretch of the benchmark, apart from what the benchmark
// itself holds before it or makes in its pauses. Linux counts the peak (VmHWM) and lets a
// process reset it to the present use (writing "5" to /proc/self/clear_refs).
namespace bench {

// One line of /proc/self/status ("VmRSS", "VmHWM"), in bytes; 0 when it cannot be read.
inline qint64 statusBytes(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix)) {
            const QByteArray kb = line.mid(prefix.size()).trimmed().split(' ').value(0);
            return kb.toLongLong() * 1024;
        }
    return 0;
}

// The process's peak since its start or the last reset; the counter is then reset.
inline qint64 takePeak() {
    const qint64 peak = statusBytes("VmHWM");
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
    return peak;
}

inline double megabytes(qint64 bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The peak of one stretch above the memory in use when it started. What the benchmark makes
// between pause() and resume() (its baseline's buffers) is left out of the stretch's peak,
// what the stretch held when paused is counted on.
class RunMemory {
  public:
    void start() {
        processPeak_ = std::max(processPeak_, takePeak());
        base_ = statusBytes("VmRSS");
        peak_ = 0;
    }
    void pause() {
        const qint64 hwm = takePeak();
        processPeak_ = std::max(processPeak_, hwm);
        peak_ = std::max(peak_, hwm - base_);
        held_ = statusBytes("VmRSS") - base_;
    }
    void resume() {
        processPeak_ = std::max(processPeak_, takePeak());
        base_ = statusBytes("VmRSS") - held_;
    }
    // The stretch's own peak; call once, at its end.
    qint64 stop() {
        pause();
        return peak_;
    }
    // The whole process's peak seen so far, the benchmark's own buffers included.
    qint64 processPeak() const { return processPeak_; }

  private:
    qint64 base_ = 0;
    qint64 held_ = 0;
    qint64 peak_ = 0;
    qint64 processPeak_ = 0;
};

// What one round of a whole-run benchmark used.
struct RoundMemory {
    qint64 run = 0;       // the run's own peak
    qint64 baseline = 0;  // the baseline's own peak
    qint64 process = 0;   // the process's peak, the benchmark's buffers included
};

// The memory lines a whole-run benchmark prints just before its ratio: the highest over the
// rounds of each; the process's peak also takes in what came after the last round.
inline void printMemory(const std::vector<RoundMemory>& rounds) {
    RoundMemory high;
    high.process = takePeak();
    for (const RoundMemory& r : rounds) {
        high.run = std::max(high.run, r.run);
        high.baseline = std::max(high.baseline, r.baseline);
        high.process = std::max(high.process, r.process);
    }
    std::printf("memory: the run's own peak %.1f MB, its baseline's own peak %.1f MB\n",
                megabytes(high.run), megabytes(high.baseline));
    std::printf("memory: the process's peak %.1f MB (the benchmark's own data included)\n",
                megabytes(high.process));
}

}  // namespace bench

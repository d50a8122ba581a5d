#pragma once

#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "require.h"

// What the historical benchmarks serve and their baseline's plain write.
namespace bench {

inline QString symbolOf(int i) { return QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0')); }

// The last `count` weekdays up to `end`, newest first.
inline std::vector<QDate> weekdays(QDate end, int count) {
    std::vector<QDate> days;
    for (QDate d = end; static_cast<int>(days.size()) < count; d = d.addDays(-1))
        if (d.dayOfWeek() <= 5) days.push_back(d);
    return days;
}

// One symbol's answer: header and days, newest first, prices varying by symbol and day.
inline QByteArray answerFor(int symbol, const std::vector<QDate>& days) {
    QByteArray body = "Date,Open,High,Low,Close,Volume,Adj Close\n";
    body.reserve(static_cast<qsizetype>(days.size()) * 56 + 64);
    for (size_t k = 0; k < days.size(); ++k) {
        const double base = 10 + symbol % 90 + 0.01 * static_cast<double>((k * 7 + symbol) % 500);
        const QByteArray close = QByteArray::number(base + 0.25, 'f', 2);
        body += days[k].toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + ',' +
                QByteArray::number(base, 'f', 2) + ',' + QByteArray::number(base + 0.5, 'f', 2) +
                ',' + QByteArray::number(base - 0.5, 'f', 2) + ',' + close + ',' +
                QByteArray::number(static_cast<qulonglong>(1000 + (k * 37 + symbol) % 900000)) +
                ',' + close + '\n';
    }
    return body;
}

// The same bytes written plainly: one file, one unbuffered write per megabyte.
inline qint64 writePlainly(const QString& path, const QByteArray& bytes) {
    constexpr qsizetype kBlock = qsizetype(1) << 20;
    QElapsedTimer t;
    t.start();
    std::FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    require(out != nullptr, "opening the scratch file");
    std::setvbuf(out, nullptr, _IONBF, 0);
    for (qsizetype at = 0; at < bytes.size(); at += kBlock) {
        const size_t n = static_cast<size_t>(std::min(kBlock, bytes.size() - at));
        require(std::fwrite(bytes.constData() + at, 1, n, out) == n, "writing the scratch file");
    }
    require(std::fclose(out) == 0, "closing the scratch file");
    return t.nsecsElapsed();
}

}  // namespace bench

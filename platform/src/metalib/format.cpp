#include "metalib/format.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "platform/textfile.h"

namespace platform::metalib {

std::array<unsigned char, 4> toMbf(float value) {
    uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t sign = bits >> 31;
    const int exponent = static_cast<int>((bits >> 23) & 0xff);
    uint32_t mantissa = bits & 0x7fffff;
    if (exponent == 0) return {0, 0, 0, 0};  // zero, and values too small for either format
    int mbfExponent = exponent + 2;          // MBF counts its exponent from 129, IEEE from 127
    if (exponent == 0xff) {
        if (mantissa != 0) return {0, 0, 0, 0};  // NaN
        mbfExponent = 256;
    }
    if (mbfExponent > 255) {
        mbfExponent = 255;
        mantissa = 0x7fffff;
    }
    return {static_cast<unsigned char>(mantissa & 0xff),
            static_cast<unsigned char>((mantissa >> 8) & 0xff),
            static_cast<unsigned char>((sign << 7) | ((mantissa >> 16) & 0x7f)),
            static_cast<unsigned char>(mbfExponent)};
}

float fromMbf(const std::array<unsigned char, 4>& b) {
    if (b[3] <= 2) return 0.0f;  // 0, or below what an IEEE single holds as a normal number
    const uint32_t sign = b[2] >> 7;
    const uint32_t mantissa = (uint32_t(b[2] & 0x7f) << 16) | (uint32_t(b[1]) << 8) | b[0];
    const uint32_t exponent = uint32_t(b[3]) - 2;
    return std::bit_cast<float>((sign << 31) | (exponent << 23) | mantissa);
}

}  // namespace platform::metalib

namespace platform::metalib::detail {

uint16_t getU16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(u[0] | (u[1] << 8));
}

void putU16(char* p, uint16_t v) {
    p[0] = static_cast<char>(v & 0xff);
    p[1] = static_cast<char>(v >> 8);
}

uint32_t getU32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | (uint32_t(u[1]) << 8) | (uint32_t(u[2]) << 16) | (uint32_t(u[3]) << 24);
}

void putU32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

float getIeee(const char* p) { return std::bit_cast<float>(getU32(p)); }
void putIeee(char* p, float v) { putU32(p, std::bit_cast<uint32_t>(v)); }

float getMbf(const char* p) {
    std::array<unsigned char, 4> b;
    std::memcpy(b.data(), p, 4);
    return fromMbf(b);
}

void putMbf(char* p, float v) {
    const auto b = toMbf(v);
    std::memcpy(p, b.data(), 4);
}

float dateToReal(qint32 yyyymmdd) {
    return yyyymmdd == 0 ? 0.0f : static_cast<float>(yyyymmdd - 19000000);
}

qint32 realToDate(float v) {
    if (!(v > 0) || v > 1.0e8f) return 0;
    const auto n = static_cast<qint32>(std::lround(v));
    // A few writers store the full yyyymmdd; everyone else the century form.
    return n >= 19000000 ? n : n + 19000000;
}

bool validDate(qint32 d) {
    const int month = (d / 100) % 100, day = d % 100;
    return d >= 19000101 && d <= 29991231 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool validTime(qint32 t) {
    return t >= 0 && t / 10000 < 24 && (t / 100) % 100 < 60 && t % 100 < 60;
}

namespace {

// Fills the columns after the date; false when the count of price columns is not one MetaStock
// writes (high, low, close and volume, with or without the open).
bool placeColumns(Layout& l, bool time, bool openInterest) {
    const int prices = l.fields - 1 - (time ? 1 : 0) - (openInterest ? 1 : 0);
    if (prices != 4 && prices != 5) return false;
    int col = 1;
    l.time = time ? col++ : -1;
    l.open = prices == 5 ? col++ : -1;
    l.high = col++;
    l.low = col++;
    l.close = col++;
    l.volume = col++;
    l.openInterest = openInterest ? col++ : -1;
    l.valid = true;
    return true;
}

}  // namespace

Layout layoutFor(int fields, char periodicity, int fieldBits) {
    Layout l;
    l.fields = fields;
    if (fields < 5 || fields > 8) return l;
    const bool intraday = periodicity == 'I' || periodicity == 'i';
    if (fieldBits != 0 && std::popcount(static_cast<unsigned>(fieldBits & 0xff)) == fields &&
        placeColumns(l, fieldBits & 0x80, fieldBits & 0x40))
        return l;
    // Without field bits: intraday files carry a time; daily ones of 7 fields the open interest.
    const bool time = intraday || fields == 8;
    const bool oi = fields - 1 - (time ? 1 : 0) == 6;
    if (placeColumns(l, time, oi)) return l;
    placeColumns(l, false, fields == 7);
    return l;
}

int newFieldCount(bool daily) { return daily ? 7 : 8; }
int newFieldBits(bool daily) { return daily ? 0x7f : 0xff; }

void encodeRecord(const Layout& l, const Record& r, char* out) {
    std::memset(out, 0, static_cast<size_t>(l.size()));
    putMbf(out, dateToReal(r.date));
    auto put = [&](int col, float v) {
        if (col >= 0) putMbf(out + 4 * col, v);
    };
    put(l.time, static_cast<float>(r.time));
    put(l.open, r.open);
    put(l.high, r.high);
    put(l.low, r.low);
    put(l.close, r.close);
    put(l.volume, r.volume);
    put(l.openInterest, r.openInterest);
}

Record decodeRecord(const Layout& l, const char* in) {
    auto get = [&](int col) { return col >= 0 ? getMbf(in + 4 * col) : 0.0f; };
    Record r;
    r.date = realToDate(getMbf(in));
    r.time = l.time >= 0 ? static_cast<qint32>(std::lround(get(l.time))) : 0;
    r.open = get(l.open);
    r.high = get(l.high);
    r.low = get(l.low);
    r.close = get(l.close);
    r.volume = get(l.volume);
    r.openInterest = get(l.openInterest);
    return r;
}

QString readText(const char* p, int size) {
    int n = 0;
    while (n < size && p[n] != '\0') ++n;
    while (n > 0 && p[n - 1] == ' ') --n;
    return fromCp1252(QByteArray(p, n));
}

void writeText(char* p, int size, const QByteArray& text, char pad) {
    std::memset(p, pad, static_cast<size_t>(size));
    std::memcpy(p, text.constData(), static_cast<size_t>(std::min<qsizetype>(text.size(), size)));
}

}  // namespace platform::metalib::detail

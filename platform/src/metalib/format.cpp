#include "metalib/format.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "platform/textfile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::metalib {

namespace {

// The MBF bytes of a float as one little-endian word. Nearly every price is a normal number in
// the range both formats share: that case is a few bit operations, without branches.
Q_ALWAYS_INLINE uint32_t mbfWord(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t exponent = (bits >> 23) & 0xff;
    const uint32_t sign = (bits >> 8) & 0x800000;
    // MBF counts its exponent from 129, IEEE from 127; IEEE exponents 1..253 fit in MBF's byte.
    const uint32_t normal = (bits & 0x7fffff) | sign | ((exponent + 2) << 24);
    // Zero and values too small for either format, and NaN, become 0; values beyond the range
    // the largest value. Selected without branches, so that the compiler can vectorise loops.
    const bool tiny = exponent == 0 || (exponent == 0xff && (bits & 0x7fffff) != 0);
    const uint32_t other = tiny ? 0u : (0xff7fffffu | sign);
    return exponent - 1u < 253u ? normal : other;
}

Q_ALWAYS_INLINE void putMbfWord(char* p, float v) {
    const uint32_t w = mbfWord(v);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &w, 4);
    } else {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((w >> (8 * i)) & 0xff);
    }
}

}  // namespace

std::array<unsigned char, 4> toMbf(float value) {
    const uint32_t w = mbfWord(value);
    return {static_cast<unsigned char>(w & 0xff), static_cast<unsigned char>((w >> 8) & 0xff),
            static_cast<unsigned char>((w >> 16) & 0xff), static_cast<unsigned char>(w >> 24)};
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

void putMbf(char* p, float v) { putMbfWord(p, v); }

qint32 realToDate(float v) {
    if (!(v > 0) || v > 1.0e8f) return 0;
    const auto n = static_cast<qint32>(std::lround(v));
    // A few writers store the full yyyymmdd; everyone else the century form.
    return n >= 19000000 ? n : n + 19000000;
}

namespace {

// Fills the columns after the date; false when the count of price columns is not one MetaStock
// writes (high, low, close and volume, with or without the open).
[[nodiscard]] bool placeColumns(Layout& l, bool time, bool openInterest) {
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
    // The last guess: whatever columns it placed are all a reader can go by.
    (void)placeColumns(l, false, fields == 7);
    return l;
}

int newFieldCount(bool daily) { return daily ? 7 : 8; }
int newFieldBits(bool daily) { return daily ? 0x7f : 0xff; }

void encodeRecord(const Layout& l, const Record& r, char* out) {
    // A valid layout gives every field a column; only others leave bytes to clear.
    if (!l.valid) std::memset(out, 0, static_cast<size_t>(l.size()));
    putMbfWord(out, dateToReal(r.date));
    auto put = [&](int col, float v) {
        if (col >= 0) putMbfWord(out + 4 * col, v);
    };
    put(l.time, static_cast<float>(r.time));
    put(l.open, r.open);
    put(l.high, r.high);
    put(l.low, r.low);
    put(l.close, r.close);
    put(l.volume, r.volume);
    put(l.openInterest, r.openInterest);
}

namespace {

void encodeDaily(const Record& r, char* out) {
    putMbfWord(out, dateToReal(r.date));
    putMbfWord(out + 4, r.open);
    putMbfWord(out + 8, r.high);
    putMbfWord(out + 12, r.low);
    putMbfWord(out + 16, r.close);
    putMbfWord(out + 20, r.volume);
    putMbfWord(out + 24, r.openInterest);
}

#if defined(__SSE2__) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
// mbfWord of four floats at once: zero and values too small for either format become 0, as
// there. False when one of them lies beyond MBF's range or is not a number (the caller then
// takes the record word by word).
Q_ALWAYS_INLINE bool mbf4(__m128i bits, __m128i* out) {
    const __m128i exponent = _mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0xff));
    const __m128i sign = _mm_and_si128(_mm_srli_epi32(bits, 8), _mm_set1_epi32(0x800000));
    const __m128i normal =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x7fffff)), sign),
                     _mm_slli_epi32(_mm_add_epi32(exponent, _mm_set1_epi32(2)), 24));
    *out = _mm_andnot_si128(_mm_cmpeq_epi32(exponent, _mm_setzero_si128()), normal);
    return _mm_movemask_epi8(_mm_cmpgt_epi32(exponent, _mm_set1_epi32(253))) == 0;
}
#endif

// encodeRecords, and with Checked the check of every record in the same pass.
template <bool Checked>
bool encodeAll(const Layout& l, const Record* rows, size_t count, char* out) {
    [[maybe_unused]] RecordCheck check(l.hasTime());
    const auto inOrder = [&](const Record& r) {
        if constexpr (Checked) return check.fits(r) && check.follows(r);
        return true;
    };
    const size_t size = static_cast<size_t>(l.size());
    // The layout of every daily security this library creates, in a loop without column tests.
    if (l.valid && l.fields == 7 && l.time < 0 && l.open == 1 && l.high == 2 && l.low == 3 &&
        l.close == 4 && l.volume == 5 && l.openInterest == 6) {
        static_assert(sizeof(Record) == 32 && offsetof(Record, time) == 4 &&
                      offsetof(Record, low) == 16 && offsetof(Record, openInterest) == 28);
#if defined(__SSE2__) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        // Four words at a time: [date, open, high, low] from the record's bytes 4-19 with the
        // date in place of the time, and [low, close, volume, open interest] from bytes 16-31,
        // written over the first at 12 so that the record's 28 bytes are written, no more.
        for (size_t i = 0; i < count; ++i, out += size) {
            if (!inOrder(rows[i])) return false;
            const char* r = reinterpret_cast<const char*>(rows + i);
            const __m128 head = _mm_move_ss(
                _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 4))),
                _mm_set_ss(dateToReal(rows[i].date)));
            const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 16));
            __m128i a, b;
            if (mbf4(_mm_castps_si128(head), &a) && mbf4(tail, &b)) [[likely]] {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), b);
            } else {
                encodeDaily(rows[i], out);
            }
        }
#else
        for (size_t i = 0; i < count; ++i, out += size) {
            if (!inOrder(rows[i])) return false;
            encodeDaily(rows[i], out);
        }
#endif
        return true;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!inOrder(rows[i])) return false;
        encodeRecord(l, rows[i], out + i * size);
    }
    return true;
}

}  // namespace

void encodeRecords(const Layout& l, const Record* rows, size_t count, char* out) {
    (void)encodeAll<false>(l, rows, count, out);
}

bool encodeRecordsInOrder(const Layout& l, const Record* rows, size_t count, char* out) {
    return encodeAll<true>(l, rows, count, out);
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

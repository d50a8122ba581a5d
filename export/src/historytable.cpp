#include "export/historytable.h"

#include <bit>

#include "data/numbers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xport {

namespace {

int plainNumber(QStringView text) {
    if (text.isEmpty() || text.size() > 9) return -1;
    int v = 0;
    for (QChar c : text) {
        const unsigned d = static_cast<unsigned>(c.unicode()) - u'0';
        if (d > 9) return -1;
        v = v * 10 + static_cast<int>(d);
    }
    return v;
}

}  // namespace

void HistoryTable::assign(const QString& text) {
    text_ = text;
    lines_.clear();
    valuesRead_ = false;
    crLfOnly_ = true;
    const char16_t* chars = QStringView(text_).utf16();
    const qsizetype size = text_.size();
    // Histories are ASCII as a rule: then the writers copy their fields from bytes. The bytes
    // are made in the same pass, into the room of the last text.
    bytes_.resize(size);
    char* out = bytes_.data();
    // Lines run 40 characters and more. Room to spare: the next history, a little longer, then
    // needs no fresh room.
    if (const auto lines = static_cast<size_t>(size / 32 + 1); lines_.capacity() < lines)
        lines_.reserve(lines + lines / 4);

    // Only commas, LFs and CRs cut: the pass visits those alone. Each line is made in its
    // place in the table.
    qsizetype start = 0, from = 0;
    Line* line = size > 0 ? &lines_.emplace_back() : nullptr;
    const auto field = [&](qsizetype end) {
        if (line->count < 7) line->fields[line->count++] = QStringView(chars + from, end - from);
    };
    const auto endLine = [&](qsizetype end) {  // at the LF or the end of the text
        if (end > start && chars[end - 1] == u'\r') --end;
        field(end);
        if (line->count == 7) line->plainDate = plainNumber(line->fields[1]);
    };
    const auto cutAt = [&](qsizetype i) {
        const char16_t c = chars[i];
        if (c == u',') {
            field(i);
            from = i + 1;
        } else if (c == u'\n') {
            if (i == start || chars[i - 1] != u'\r') crLfOnly_ = false;  // an LF without CR
            endLine(i);
            start = from = i + 1;
            if (start < size) line = &lines_.emplace_back();
        } else if (i + 1 == size || chars[i + 1] != u'\n') {
            crLfOnly_ = false;  // a CR without LF
        }
    };
    qsizetype i = 0;
    char16_t seen = 0;
#if defined(__SSE2__)
    __m128i bits = _mm_setzero_si128();
    const __m128i comma = _mm_set1_epi16(','), lf = _mm_set1_epi16('\n'), cr = _mm_set1_epi16('\r');
    const auto cuts = [&](__m128i v) {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, comma), _mm_cmpeq_epi16(v, lf)),
                            _mm_cmpeq_epi16(v, cr));
    };
    for (; i + 16 <= size; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i + 8));
        bits = _mm_or_si128(bits, _mm_or_si128(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(cuts(a), cuts(b))));
        for (; mask != 0; mask &= mask - 1) cutAt(i + std::countr_zero(mask));
    }
    // Any character from 0x80 on sets a bit above the lowest seven in some lane.
    const __m128i high = _mm_and_si128(bits, _mm_set1_epi16(static_cast<short>(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) seen = 0x80;
#endif
    for (; i < size; ++i) {
        const char16_t c = chars[i];
        seen |= c;
        out[i] = static_cast<char>(c);
        if (c == u',' || c == u'\n' || c == u'\r') cutAt(i);
    }
    ascii_ = seen < 0x80;
    if (start < size) endLine(size);  // a last line without LF
}

const HistoryTable::Values& HistoryTable::values(size_t i) const {
    if (!valuesRead_) {
        values_.resize(lines_.size());
        for (size_t k = 0; k < lines_.size(); ++k) {
            const Line& line = lines_[k];
            Values& v = values_[k];
            if (line.count < 7) {
                v = Values{};
                continue;
            }
            for (size_t j = 0; j < 5; ++j) v[j] = data::leadingNumber(line.fields[j + 2]);
        }
        valuesRead_ = true;
    }
    return values_[i];
}

}  // namespace xport

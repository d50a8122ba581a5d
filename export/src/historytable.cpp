#include "export/historytable.h"

#include "data/numbers.h"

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
    const QStringView all(text_);
    const char16_t* chars = all.utf16();
    const qsizetype size = all.size();
    // Histories are ASCII as a rule: then the writers copy their fields from bytes. The bytes
    // go into the room of the last text.
    ascii_ = QtPrivate::isAscii(all);
    if (ascii_) {
        bytes_.resize(size);
        char* out = bytes_.data();
        for (qsizetype i = 0; i < size; ++i) out[i] = static_cast<char>(chars[i]);
    }
    lines_.reserve(static_cast<size_t>(size / 32 + 1));  // lines run 40 characters and more
    // The lines and their fields are cut in one pass over the characters, each line in its
    // place in the table.
    for (qsizetype start = 0; start < size;) {
        Line& line = lines_.emplace_back();
        qsizetype from = start, i = start;
        for (; i < size; ++i) {
            const char16_t c = chars[i];
            if (c > u',') continue;  // digits, letters and points: the most of the text
            if (c == u',') {
                if (line.count < 7) line.fields[line.count++] = QStringView(chars + from, i - from);
                from = i + 1;
            } else if (c == u'\n') {
                break;
            } else if (c == u'\r' && (i + 1 == size || chars[i + 1] != u'\n')) {
                crLfOnly_ = false;
            }
        }
        qsizetype end = i;  // the LF or the end of the text
        if (end > start && chars[end - 1] == u'\r')
            --end;
        else if (i < size)
            crLfOnly_ = false;  // an LF without CR
        if (line.count < 7) line.fields[line.count++] = QStringView(chars + from, end - from);
        if (line.count == 7) line.plainDate = plainNumber(line.fields[1]);
        start = i + 1;
    }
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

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

HistoryTable::HistoryTable(const QString& text) : text_(text) {
    const QStringView all(text_);
    // Histories are ASCII as a rule: then the writers copy their fields from bytes.
    if (QtPrivate::isAscii(all)) ascii_ = text_.toLatin1();
    const char16_t* chars = all.utf16();
    const qsizetype size = all.size();
    lines_.reserve(static_cast<size_t>(size / 32 + 1));  // lines run 40 characters and more
    // The lines and their fields are cut in one pass over the characters.
    for (qsizetype start = 0; start < size;) {
        Line line;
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
        lines_.push_back(line);
        start = i + 1;
    }
}

const HistoryTable::Values& HistoryTable::values(size_t i) const {
    if (values_.size() != lines_.size()) {
        values_.assign(lines_.size(), Values{});
        for (size_t k = 0; k < lines_.size(); ++k) {
            const Line& line = lines_[k];
            if (line.count < 7) continue;
            for (size_t j = 0; j < 5; ++j) values_[k][j] = data::leadingNumber(line.fields[j + 2]);
        }
    }
    return values_[i];
}

}  // namespace xport

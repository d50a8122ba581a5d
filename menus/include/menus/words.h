#pragma once

#include <QtGlobal>

// The 16-bit halves of the 32-bit values the menu records pack two numbers into.
namespace menus {

// The high or low 16 bits as a signed 16-bit value.
constexpr qint16 hiWord(qint32 value) {
    return static_cast<qint16>(static_cast<quint32>(value) >> 16);
}
constexpr qint16 loWord(qint32 value) {
    return static_cast<qint16>(static_cast<quint32>(value) & 0xFFFFu);
}
// hi in the high half, lo's bit pattern in the low half: makeLong(-1, 0) is 65535.
constexpr qint32 makeLong(qint16 lo, qint16 hi) {
    return static_cast<qint32>((static_cast<quint32>(static_cast<quint16>(hi)) << 16) |
                               static_cast<quint16>(lo));
}

}  // namespace menus

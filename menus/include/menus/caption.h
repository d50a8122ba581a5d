#pragma once

#include <QString>

class QWidget;

// The mark-up of menu captions: "{img:n}" picks image n of the window's menu images (with
// "|Y}" or "|N}" as the drawing mark), a shortcut text is split off into its own column, a
// caption that begins with "-" is a titled separator, and "{SIDEBAR:" declares a side bar.
namespace menus {

// A caption read apart.
struct ParsedCaption {
    QString text;      // without the image tag and the shortcut text; "&" the access key
    QString shortcut;  // empty: none
    int icon = 0;      // image number, 0 none
    int state = 0;     // 0 no mark, 1 mark Y, 2 mark N
};

// Image numbers run from 1 to imageCount.
ParsedCaption parseMenuCaption(const QString& caption, int imageCount);
// The same with the image count of the store of the window `formKey` (none without a store).
void parseMenuCaption(const QWidget* formKey, QString& caption, int& state, QString& shortcut,
                      int& icon);

// Whether a caption declares a side bar ("{SIDEBAR:" in any case).
bool isSideBarCaption(const QString& caption);

// The number a text begins with, as the mark-up reads numbers: blanks are skipped wherever they
// stand, then a sign, digits, a "." and an exponent are taken; anything else ends it. No
// number reads as 0.
double readNumber(const QString& text);
// Whether the whole text is one such number (blanks around it allowed).
bool isNumber(const QString& text);
// To the nearest whole number, halves to the even one.
double roundHalfEven(double value);
// Blanks (spaces only) removed at both ends.
QString trimBlanks(const QString& text);

}  // namespace menus

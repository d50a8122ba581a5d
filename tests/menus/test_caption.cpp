#include <gtest/gtest.h>

#include "menus/caption.h"
#include "menus/engine.h"
#include "menus/words.h"

namespace {

TEST(MenuCaption, ImageTagsMarksShortcutsInTheirOrder) {
    struct Case {
        const char* caption;
        int icon;
        int state;
        const char* text;
        const char* shortcut;
    } cases[] = {
        {"{img:18}&Export Symbols", 18, 0, "&Export Symbols", ""},
        {"{img:8}!&Check for Mirandex Update", 8, 0, "!&Check for Mirandex Update", ""},
        {"!Check for &Help files Update", 0, 0, "!Check for &Help files Update", ""},
        {"List 12", 0, 0, "List 12", ""},
        // Numbers outside 1 to 21 give neither image nor mark; the tag goes all the same.
        {"{img:0}Zero", 0, 0, "Zero", ""},
        {"{img:22|Y}Beyond", 0, 0, "Beyond", ""},
        {"{img:}Empty", 0, 0, "Empty", ""},
        {"{img:12Open", 0, 0, "{img:12Open", ""},  // no "}": no tag
        {"x{img:3}", 0, 0, "x{img:3}", ""},
        // Marks in any case, at the end of the tag; numbers read as numbers.
        {"{IMG:3|y}Mark", 3, 1, "Mark", ""},
        {"{img:3|n}Mark", 3, 2, "Mark", ""},
        {"{img:3}{x|Y}Later", 3, 0, "{x|Y}Later", ""},  // only the tag's own end counts
        {"{img: 2 0}Blanks", 20, 0, "Blanks", ""},
        {"{img:12.5}Half", 12, 0, "Half", ""},
        {"{img:13.5}Half", 14, 0, "Half", ""},
        // 1: a TAB splits first, whatever follows.
        {"Open\tCtrl+O", 0, 0, "Open", "Ctrl+O"},
        {" Print  \t  Shift+P ", 0, 0, "Print", "Shift+P"},
        // 2: CTRL+ before SHIFT+ before ALT+, anywhere.
        {"Save Shift+Ctrl+S", 0, 0, "Save Shift+", "Ctrl+S"},
        {"Press alt+x to go", 0, 0, "Press", "alt+x to go"},
        // 3: F1 to F15 at the end, the last characters compared.
        {"Help F1", 0, 0, "Help", "F1"},
        {"Zoom F11", 0, 0, "Zoom", "F11"},
        {"PDF1", 0, 0, "PD", "F1"},
        {"Find f3", 0, 0, "Find", "f3"},
        // 4: editing keys after a blank.
        {"Remove Del", 0, 0, "Remove", "Del"},
        {"Model", 0, 0, "Model", ""},
        {"Go to End", 0, 0, "Go to", "End"},
        {"Page PgDn", 0, 0, "Page", "PgDn"},
    };
    for (const Case& c : cases) {
        const menus::ParsedCaption p = menus::parseMenuCaption(QString::fromUtf8(c.caption), 21);
        EXPECT_EQ(p.icon, c.icon) << c.caption;
        EXPECT_EQ(p.state, c.state) << c.caption;
        EXPECT_EQ(p.text, QString::fromUtf8(c.text)) << c.caption;
        EXPECT_EQ(p.shortcut, QString::fromUtf8(c.shortcut)) << c.caption;
    }
    // Without images no tag gives an image.
    EXPECT_EQ(menus::parseMenuCaption("{img:1}One", 0).icon, 0);
}

// Letters whose capital (or small letter) is longer or shorter than they are: the caption is cut
// where the shortcut stands in the caption itself.
TEST(MenuCaption, LettersWhoseCaseChangesTheirLengthKeepTheCut) {
    struct Case {
        const char* caption;
        int icon;
        const char* text;
        const char* shortcut;
    } cases[] = {
        {"Save Ctrl+S", 0, "Save", "Ctrl+S"},
        {"Stra\u00dfe Ctrl+S", 0, "Stra\u00dfe", "Ctrl+S"},  // "ß" is "SS" in capitals
        {"Ma\u00dfe F2", 0, "Ma\u00dfe", "F2"},
        {"Gr\u00f6\u00dfe Del", 0, "Gr\u00f6\u00dfe", "Del"},
        {"{img:3}Ma\u00dfe Shift+M", 3, "Ma\u00dfe", "Shift+M"},
        {"Fu\u00df\u00dfall Ctrl+Shift+S", 0, "Fu\u00df\u00dfall", "Ctrl+Shift+S"},
        {"\ufb01le Ctrl+O", 0, "\ufb01le", "Ctrl+O"},  // the "fi" ligature is "FI" in capitals
        {"Pro\ufb01l F3", 0, "Pro\ufb01l", "F3"},
        {"\ufb01\ufb01 End", 0, "\ufb01\ufb01", "End"},
        {"\u0130stanbul Alt+I", 0, "\u0130stanbul", "Alt+I"},  // dotted I: two small letters
        {"\u0130\u0130 F12", 0, "\u0130\u0130", "F12"},
        {"Yaz\u0131 Ctrl+Y", 0, "Yaz\u0131", "Ctrl+Y"},
        {"Caf\u00e9 \u00c9t\u00e9 Shift+\u00c9", 0, "Caf\u00e9 \u00c9t\u00e9", "Shift+\u00c9"},
        {"\u00c4rger PgUp", 0, "\u00c4rger", "PgUp"},
        {"Stra\u00dfe\tCtrl+S", 0, "Stra\u00dfe", "Ctrl+S"},
        {"Stra\u00dfe", 0, "Stra\u00dfe", ""},
    };
    for (const Case& c : cases) {
        const menus::ParsedCaption p = menus::parseMenuCaption(QString::fromUtf8(c.caption), 21);
        EXPECT_EQ(p.icon, c.icon) << c.caption;
        EXPECT_EQ(p.text, QString::fromUtf8(c.text)) << c.caption;
        EXPECT_EQ(p.shortcut, QString::fromUtf8(c.shortcut)) << c.caption;
    }
}

TEST(MenuCaption, NumbersAsTheMarkUpReadsThem) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"40.5", 40.5}, {" 4 1 .5xyz", 41.5}, {"-5", -5},  {"+7|", 7},  {"abc", 0},
        {"", 0},        {"1e2", 100},         {"2D1", 20}, {".5", 0.5}, {"&H10", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(menus::readNumber(c.text), c.value) << c.text;
    EXPECT_EQ(menus::roundHalfEven(40.5), 40);
    EXPECT_EQ(menus::roundHalfEven(41.5), 42);
    EXPECT_EQ(menus::roundHalfEven(-2.5), -2);
    EXPECT_TRUE(menus::isNumber(" 123 "));
    EXPECT_TRUE(menus::isNumber("1.5e3"));
    EXPECT_FALSE(menus::isNumber("12ab"));
    EXPECT_FALSE(menus::isNumber("TEXT"));
    EXPECT_FALSE(menus::isNumber(""));
}

TEST(MenuWords, HalvesAndTheirJoin) {
    EXPECT_EQ(menus::makeLong(-1, 0), 65535);
    EXPECT_EQ(menus::makeLong(5, -2), -2 * 65536 + 5);
    EXPECT_EQ(menus::hiWord(65536), 1);
    EXPECT_EQ(menus::loWord(65535), -1);
    EXPECT_EQ(menus::hiWord(menus::makeLong(7, -3)), -3);
    EXPECT_EQ(menus::loWord(menus::makeLong(-7, 3)), -7);
}

TEST(MenuWords, WindowsVersionTable) {
    struct Case {
        const char* text;
        int start;
        int adjust;
        bool advanced;
    } cases[] = {
        {"1.4.10", 0, 32, false},  {"2.5.0", 32, 0, false},  {"2.4.0", 32, 0, false},
        {"2.5.1", 32, 0, false},   {"2.3.51", 32, 32, true}, {"1.4.0", 32, 32, false},
        {"1.4.90", 32, 32, false}, {"", 0, 0, false},
    };
    for (const Case& c : cases) {
        int adjust = c.start;
        EXPECT_EQ(menus::adjustForWindowsVersion(c.text, adjust), c.advanced) << c.text;
        EXPECT_EQ(adjust, c.adjust) << c.text;
    }
    // Linux has no Windows version.
    EXPECT_EQ(menus::tabWidthAdjust(), 0);
}

}  // namespace

/*
 * Provides a shared fixture for menu tests: each test gets a fixed 13-pixel font for QMenu, and
 * the previous font is restored afterwards. Menu fonts are released both times, so fonts made
 * later come from whichever font is current. TestImages supplies a set number of 16 by 16 pictures
 * in solid colours.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include "menus/clsmymenu.h"
#include "menus/engine.h"
#include "menus/menufonts.h"

// A fixed menu font, so that sizes come from its metrics alone.
inline QFont testMenuFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(13);
    return f;
}

// n pictures of 16 by 16, each filled with its own colour.
class TestImages : public menus::ImageSource {
  public:
    explicit TestImages(int n = 21) : n_(n) {}
    int count() const override { return n_; }
    QPixmap picture(int n) const override {
        QPixmap pm(16, 16);
        pm.fill(QColor(n * 10, 0, 0));
        return pm;
    }
    menus::PictureKind kind(int) const override { return menus::PictureKind::Icon; }

  private:
    int n_;
};

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = QApplication::font("QMenu");
        QApplication::setFont(testMenuFont(), "QMenu");
        // Releasing after the font change means the next menu fonts are built from the test font.
        menus::releaseMenuFonts();
    }
    void TearDown() override {
        QApplication::setFont(saved_, "QMenu");
        menus::releaseMenuFonts();
    }
    static QFontMetrics metrics() { return QFontMetrics(testMenuFont()); }
    // TextShowMnemonic measures an ampersand as a mnemonic marker rather than as a character.
    static int textWidth(const QString& text) {
        return metrics().size(Qt::TextSingleLine | Qt::TextShowMnemonic, text).width();
    }

  private:
    QFont saved_;
};

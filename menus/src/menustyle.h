#pragma once

#include <QProxyStyle>

class QMenu;

namespace menus {

// The style the engine puts on each popup it serves: item sizes and item paints come from the
// engine's records; everything else reaches the base style (a fresh instance of the
// application's style) unchanged.
class MenuStyle : public QProxyStyle {
  public:
    explicit MenuStyle(QMenu* menu);

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

  private:
    QMenu* menu_;
};

}  // namespace menus

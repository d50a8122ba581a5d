#include "menus/sidebar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPalette>
#include <limits>
#include <map>
#include <optional>

#include "menus/caption.h"
#include "menus/engine.h"
#include "menus/menufonts.h"
#include "menus/words.h"

namespace menus {

namespace {

std::map<qint32, MenuPicture>& pictures() {
    static std::map<qint32, MenuPicture> registered;
    return registered;
}

// A number rounded into a field of the given range; none when it does not fit.
template <typename T>
std::optional<T> fieldNumber(const QString& text) {
    const double n = roundHalfEven(readNumber(text));
    if (n < static_cast<double>(std::numeric_limits<T>::min()) ||
        n > static_cast<double>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(n);
}

// The options behind the source: each key at its first occurrence, in any case; its value runs
// to the next "|". Keys are found in the mark-up itself, never in a copy in capitals, whose
// positions differ after a letter such as "ß".
class Options {
  public:
    explicit Options(const QString& rest) : rest_(rest) {}
    bool has(const char* key) const {
        return rest_.contains(QLatin1String(key), Qt::CaseInsensitive);
    }
    std::optional<QString> value(const char* key) const {
        const QLatin1String k(key);
        const qsizetype at = rest_.indexOf(k, 0, Qt::CaseInsensitive);
        if (at < 0) return std::nullopt;
        const qsizetype start = at + k.size();
        const qsizetype end = rest_.indexOf(QLatin1Char('|'), start);
        return rest_.mid(start, end < 0 ? -1 : end - start);
    }

  private:
    QString rest_;
};

// The caption without "{SIDEBAR:" and its closing "}", ending in "|".
QString normalised(const QString& caption) {
    QString c = caption;
    if (c.endsWith(QLatin1Char('}'))) c.chop(1);
    c += QLatin1Char('|');
    return c.mid(c.indexOf(QLatin1Char(':')) + 1);
}

// The picture of the control a source names on the menu's form (on the active MDI child where
// the form is an MDI window with one); "name(2)" is the array element "name_2".
QPixmap controlPicture(QWidget* formKey, const QString& source) {
    bool isMDI = false;
    const int index = findFormIndex(formKey, isMDI);
    QWidget* form = formAt(index);
    if (!form) return {};
    QWidget* root = form;
    if (isMDI) {
        auto* area = qobject_cast<QMdiArea*>(static_cast<QMainWindow*>(form)->centralWidget());
        QMdiSubWindow* child = area->activeSubWindow();
        if (!child) child = area->currentSubWindow();
        if (child && child->widget()) root = child->widget();
    }
    QString name = source;
    if (source.endsWith(QLatin1Char(')'))) {
        const qsizetype open = source.lastIndexOf(QLatin1Char('('));
        if (open < 0) return {};
        const std::optional<qint16> element =
            fieldNumber<qint16>(source.mid(open + 1, source.size() - open - 2));
        if (!element) return {};
        name = source.left(open) + QLatin1Char('_') + QString::number(*element);
    }
    for (QWidget* control : root->findChildren<QWidget*>(name)) {
        // The MDI window's own controls are not those of its children.
        bool inChild = false;
        for (QWidget* up = control->parentWidget(); up && up != root; up = up->parentWidget())
            if (qobject_cast<QMdiSubWindow*>(up)) inChild = true;
        if (inChild) continue;
        return control->property("pixmap").value<QPixmap>();
    }
    return {};
}

// The colour of a picture's top-left pixel as drawn at its own size onto a picture box.
qint32 cornerColour(const MenuPicture& picture) {
    QImage box(picture.pixmap.size(), QImage::Format_RGB32);
    box.fill(QApplication::palette().color(QPalette::Button));
    QPainter p(&box);
    p.drawPixmap(0, 0, picture.pixmap);
    p.end();
    return colourValue(QColor(box.pixel(0, 0)));
}

}  // namespace

qint32 colourValue(const QColor& colour) {
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

QColor colourOf(qint32 value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QColor menuColour() { return QApplication::palette("QMenu").color(QPalette::Window); }

void registerPicture(qint32 number, const MenuPicture& picture) { pictures()[number] = picture; }
void unregisterPicture(qint32 number) { pictures().erase(number); }

SideBarMarkUp readSideBarMarkUp(const QString& caption) {
    SideBarMarkUp m;
    const QString c = normalised(caption);
    const qsizetype bar = c.indexOf(QLatin1Char('|'));
    m.source = c.left(bar);
    const Options options(c.mid(bar));
    const bool picture = m.source != QLatin1String("TEXT");

    if (const auto v = options.value("|WIDTH:"))
        if (const auto width = fieldNumber<qint32>(*v)) m.width = *width;
    if (const auto v = options.value("|CAPTION:")) m.caption = *v;
    if (const auto v = options.value("|FONT:")) m.family = m.faceName = v->toUpper();
    m.bold = options.has("|BOLD");
    m.italic = options.has("|ITALIC");
    m.underline = options.has("|UNDERLINE");
    if (m.bold) m.faceName += QStringLiteral(" Bold");
    if (m.italic) m.faceName += QStringLiteral(" Italic");
    // The font request holds 31 characters of face name.
    m.faceName.truncate(31);
    m.family.truncate(31);
    if (const auto v = options.value("|FSIZE:"))
        if (const auto size = fieldNumber<qint16>(*v))
            m.startSize = *size < 4 ? 12 : *size > 24 ? 24 : *size;
    if (const auto v = options.value("|BCOLOR:")) {
        const QString head = v->left(4).toUpper();
        if (head == QLatin1String("NONE"))
            m.background = kColourMenu;
        else if (head == QLatin1String("BACK"))
            m.background = picture ? kColourPictureCorner : kColourMenu;
        else if (const auto colour = fieldNumber<qint32>(*v))
            m.background = *colour;
    }
    if (const auto v = options.value("|FCOLOR:"))
        if (const auto colour = fieldNumber<qint32>(*v)) m.textColour = qMax(0, *colour);
    m.gradient = options.has("|GRADIENT");
    return m;
}

QFont sideBarFont(const SideBarMarkUp& markUp, int points, double dpiY) {
    // Bold and italic are asked for by name in the record; fontconfig knows no such families,
    // so the font itself is made bold and italic.
    QFont font(markUp.family);
    font.setBold(markUp.bold);
    font.setItalic(markUp.italic);
    font.setUnderline(markUp.underline);
    const float twipsPerPixel = 1440.0f / static_cast<float>(dpiY);
    font.setPixelSize(static_cast<int>(
        roundHalfEven(static_cast<double>(static_cast<float>(points * 20) / twipsPerPixel))));
    return font;
}

PicturePlacement placePicture(int width, int height, int stripWidth, int panelHeight) {
    PicturePlacement out{width, height, 0, 0};
    if (width > stripWidth || height > panelHeight) {
        const float factor =
            static_cast<double>(height) / panelHeight >= static_cast<double>(width) / stripWidth
                ? static_cast<float>(panelHeight) / static_cast<float>(height)
                : static_cast<float>(stripWidth) / static_cast<float>(width);
        out.width = static_cast<int>(roundHalfEven(factor * static_cast<float>(width)));
        out.height = static_cast<int>(roundHalfEven(factor * static_cast<float>(height)));
    }
    out.x = (stripWidth - out.width) / 2;
    out.y = (panelHeight - out.height) / 2;
    return out;
}

void prepareSideBar(QWidget* formKey, QString& caption, PanelArray& panel, MenuPicture& picture) {
    clsMyMenu* store = menuStore(formKey);
    const SideBarMarkUp m = readSideBarMarkUp(caption);
    const bool text = m.source == QLatin1String("TEXT");
    if (store && store->SideBarIsText() && store->SideBarItem() != 0)
        store->deleteFont(store->SideBarItem());
    const qint32 entryWidth = panel[4];
    panel[10] = 0;
    panel[9] = 0;
    panel[4] = m.width;
    picture = {};

    if (text) {
        for (int size = m.startSize; size >= 4 && store; --size) {
            const QFont font = sideBarFont(m, size, screenDpiY());
            const QSize measured = measureMenuText(font, m.caption, false);
            if (measured.width() > panel[1] || measured.height() > panel[4]) continue;
            panel[10] = store->createFont(font);
            panel[8] = measured.width();
            panel[5] = makeLong(static_cast<qint16>(measured.height()),
                                static_cast<qint16>(measured.width()));
            break;
        }
    } else if (isNumber(m.source)) {
        if (const auto number = fieldNumber<qint32>(m.source)) {
            panel[10] = *number;
            const auto found = pictures().find(*number);
            if (found != pictures().end()) picture = found->second;
        }
    } else {
        const QPixmap pixmap = controlPicture(formKey, m.source);
        if (!pixmap.isNull()) {
            panel[10] = 1;  // a control's picture has no number; any other than 0 marks it
            picture = {pixmap, PictureKind::Bitmap};
        }
    }

    if (panel[10] != 0) {
        panel[6] = m.background == kColourMenu ? colourValue(menuColour()) : m.background;
        if (text) {
            if (m.gradient) panel[9] |= kSideBarGradient;
            panel[7] = m.textColour;
        } else {
            int width = 0;
            int height = 0;
            if (picture.kind == PictureKind::Bitmap && !picture.pixmap.isNull()) {
                panel[9] = kSideBarBitmap;
                width = picture.pixmap.width();
                height = picture.pixmap.height();
            } else if (picture.kind == PictureKind::Icon && picture.pixmap.width() / 2 != 0 &&
                       picture.pixmap.height() / 2 != 0) {
                // An icon counts as large as its hot spot lies from its corner: its centre.
                panel[9] = kSideBarIcon;
                width = picture.pixmap.width() / 2;
                height = picture.pixmap.height() / 2;
            }
            // Neither a bitmap nor an icon, or a strip or panel with no room to scale into.
            if (width == 0 || panel[4] <= 0 || panel[1] <= 0) {
                panel[10] = 0;
            } else {
                if (panel[6] == kColourPictureCorner) panel[6] = cornerColour(picture);
                const PicturePlacement place = placePicture(width, height, panel[4], panel[1]);
                panel[7] =
                    makeLong(static_cast<qint16>(place.width), static_cast<qint16>(place.height));
                panel[5] = makeLong(static_cast<qint16>(place.x), static_cast<qint16>(place.y));
            }
        }
    }
    if (panel[10] == 0) {
        panel[4] = 0;
        picture = {};
    }
    panel[9] |= text ? kSideBarText : kSideBarPicture;
    panel[0] = panel[0] - entryWidth + panel[4];
    caption = text ? m.caption : QString();
}

}  // namespace menus

#pragma once

#include <QIcon>
#include <QPixmap>

class QWidget;

// The pictures of the shell, drawn by the program itself: the 21 menu and toolbar images
// (`imlNormal`), the two window icons, the logos, the banner and the link bullets. A theme icon
// of the desktop takes the place of a drawn image where the theme has one.
namespace shell {

inline constexpr int kImageCount = 21;

// Image 1 to 21 of `imlNormal` (16 by 16, with larger sizes for the toolbar); empty outside.
QIcon imlNormal(int index);
// The drawn picture alone, without the theme's (what tests and the grabs see everywhere).
QPixmap drawnImage(int index, int size = 16);

// The window icons: 1 for edition 4, 2 for edition 0.
QIcon editionWindowIcon(int index);
// Gives `window` the Velkaron edition's window icon; the other edition keeps Qt's default.
void setEditionWindowIcon(QWidget& window);
// The product picture (edition 4) and the large logo (edition 0).
QPixmap productPicture(int size);
QPixmap logoPicture(int width, int height);
// The getting-started window's banner and link bullet.
QPixmap bannerPicture(int width, int height);
QPixmap bulletPicture();
// The Help button's picture.
QIcon helpPicture();

}  // namespace shell

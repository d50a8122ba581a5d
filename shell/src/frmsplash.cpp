/*
 * Shows the about dialog: branding for the edition, the version, and links to the product site,
 * the support pages and the what's-new page, above a Close button. The constructor builds the
 * widgets and layouts, wires the links and then calls load. load fills in the texts, centres the
 * fixed-size dialog on its screen and chooses between the logo and the edition's picture and name.
 * Link clicks go through openUrl, which skips empty addresses; F1 opens the help topic, and Close
 * rejects the dialog.
 */
#include "shell/frmsplash.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "data/globals.h"
#include "data/hosts.h"
#include "data/shellroutines.h"
#include "shell/images.h"
#include "shell/linklabel.h"
#include "shell/program.h"
#include "shell/shelllogic.h"

namespace shell {

namespace {

// The same topic number that frmTip opens.
constexpr int kHelpTopic = 10;
const QColor kLinkColour(128, 128, 255);

// Starts from the widget's own font, so only the weight and the size change.
QFont boldFont(const QWidget* w, double points) {
    QFont f = w->font();
    f.setBold(true);
    f.setPointSizeF(points);
    return f;
}

QLabel* captionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(boldFont(parent, 8.25));
    // Captions take the palette's highlight colour, the same one the version label uses.
    setTextColour(label, parent->palette().color(QPalette::Highlight));
    return label;
}

LinkLabel* linkLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* link = new LinkLabel(text, parent);
    link->setObjectName(name);
    QFont f = boldFont(parent, 8.25);
    f.setUnderline(true);
    link->setFont(f);
    link->setColour(kLinkColour);
    return link;
}

}  // namespace

frmSplash::frmSplash(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    const double dpi = logicalDpiX();
    // The design size, given in twips, converted with the horizontal logical DPI for both axes.
    // The size is fixed before load runs because load centres the dialog with width() and
    // height().
    setFixedSize(twipsToPixels(7380, dpi), twipsToPixels(4665, dpi));

    imgLogo_ = new QLabel(this);
    imgLogo_->setObjectName(QStringLiteral("imgLogo"));
    imgLogo_->setPixmap(logoPicture(260, 64));
    imgVK_ = new QLabel(this);
    imgVK_->setObjectName(QStringLiteral("imgVK"));
    imgVK_->setPixmap(productPicture(64));
    lblVelkaron_ = new QLabel(QStringLiteral("Velkaron"), this);
    lblVelkaron_->setObjectName(QStringLiteral("lblVelkaron"));
    QFont big(QStringLiteral("Arial"));
    big.setBold(true);
    big.setPointSize(36);
    lblVelkaron_->setFont(big);
    setTextColour(lblVelkaron_, QColor(10, 50, 120));
    // Both stay hidden until load has seen the edition.
    imgVK_->hide();
    lblVelkaron_->hide();

    lblVersion_ = new QLabel(this);
    lblVersion_->setObjectName(QStringLiteral("lblVersion"));
    QFont versionFont(QStringLiteral("Arial"));
    versionFont.setBold(true);
    versionFont.setPointSize(12);
    lblVersion_->setFont(versionFont);
    setTextColour(lblVersion_, palette().color(QPalette::Highlight));

    // The site link starts empty, and load sets its text to the site's host.
    siteLink_ = linkLabel(QStringLiteral("Label3"), QString(), this);
    supportLink_ = linkLabel(QStringLiteral("Label4"), QString(), this);
    whatsNewLink_ = linkLabel(QStringLiteral("Label5"),
                              QStringLiteral("Click here to see what's new in this version"), this);
    // The systems this build runs on, not those of the Windows program it stands in for.
    auto* label7 = captionLabel(QStringLiteral("Linux, with Qt %1").arg(QT_VERSION_MAJOR), this);
    label7->setObjectName(QStringLiteral("Label7"));
    label7->setAlignment(Qt::AlignCenter);
    closeButton_ = new QPushButton(QStringLiteral("&Close"), this);
    closeButton_->setObjectName(QStringLiteral("Command1"));

    auto* brand = new QHBoxLayout;
    brand->addWidget(imgLogo_);
    brand->addWidget(imgVK_);
    brand->addWidget(lblVelkaron_);
    brand->addStretch();
    // The version sits at the right end of the brand row, aligned to the row's bottom.
    brand->addWidget(lblVersion_, 0, Qt::AlignBottom);

    auto* links = new QGridLayout;
    links->setHorizontalSpacing(12);
    links->addWidget(captionLabel(QStringLiteral("For more information visit:"), this), 0, 0);
    links->addWidget(siteLink_, 0, 1);
    links->addWidget(captionLabel(QStringLiteral("Technical Support:"), this), 1, 0);
    links->addWidget(supportLink_, 1, 1);
    links->addWidget(captionLabel(QStringLiteral("What's new:"), this), 2, 0);
    links->addWidget(whatsNewLink_, 2, 1);
    // Column 1 takes all spare width, so the captions in column 0 stay at their natural width.
    links->setColumnStretch(1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(closeButton_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 12);
    layout->addLayout(brand);
    layout->addSpacing(16);
    layout->addLayout(links);
    layout->addStretch();
    layout->addWidget(label7);
    layout->addSpacing(6);
    layout->addLayout(bottom);

    connect(siteLink_, &LinkLabel::clicked, this, &frmSplash::openSite);
    connect(supportLink_, &LinkLabel::clicked, this, &frmSplash::openSupport);
    connect(whatsNewLink_, &LinkLabel::clicked, this, &frmSplash::openWhatsNew);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    // load runs only once every widget exists and the size is fixed.
    load();
}

void frmSplash::load() {
    lblVersion_->setText(versionText());
    // When the dialog has no screen, its position is left as it is. Example: on a 1920×1080 screen
    // at (0,0), a dialog 500×300 moves to x = (1920−500)/2 = 710 and y = (1080−300)/2 = 390.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    // The site link shows the host of the product-site setting. The support link's text is fixed,
    // and its click builds its own address.
    siteLink_->setText(data::hostOf(data::Host::ProductSite));
    supportLink_->setText(QStringLiteral("Click here to acces the support pages"));
    // The Velkaron edition gets its own window icon and shows its picture and name in place of the
    // logo; every other edition shows only the logo.
    if (data::g().edition == data::kEditionVelkaron) {
        setWindowIcon(editionWindowIcon(1));
        imgLogo_->hide();
        imgVK_->show();
        lblVelkaron_->show();
    } else {
        imgLogo_->show();
    }
}

namespace {
// `openUrl`: the browser, and nothing reported when none opens; an address whose host setting
// is empty is not opened at all.
void openUrl(const QString& url) {
    if (!url.isEmpty()) data::shellOpen(url);
}
}  // namespace

void frmSplash::openSite() { openUrl(editionHomeUrl(data::g().edition)); }

void frmSplash::openSupport() { openUrl(supportPageUrl()); }

void frmSplash::openWhatsNew() {
    const QString home = editionHomeUrl(data::g().edition);
    // This check is needed: without it an empty home would still give the non-empty "/new.htm",
    // which openUrl would not skip.
    if (!home.isEmpty()) openUrl(home + QStringLiteral("/new.htm"));
}

void frmSplash::keyPressEvent(QKeyEvent* event) {
    // F1 is taken here and goes no further. Every other key goes to QDialog, which handles Escape.
    if (event->key() == Qt::Key_F1) {
        data::Showhelp(QString(), this, kHelpTopic);
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace shell

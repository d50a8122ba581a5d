#include "search/frmbrowser.h"

#include <unistd.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include "data/errorlog.h"
#include "shell/hoofdform.h"
#include "shell/images.h"
#include "shell/shelllogic.h"

namespace search {

namespace {

constexpr int kWidthTwips = 15360;
constexpr int kHeightTwips = 8490;
constexpr int kTopTwips = -15;
constexpr int kMarginTwips = 100;
constexpr int kAddressStripTwips = 675;
constexpr int kBusyTickMs = 5;
const QString kWorking = QStringLiteral("Working...");

void appendChromiumFlag(const char* flag) {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains(flag)) return;
    if (!flags.isEmpty()) flags += ' ';
    flags += flag;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

}  // namespace

bool prepareWebEngine() {
    static bool prepared = false;
    static bool sandboxOff = false;
    if (prepared) return sandboxOff;
    prepared = true;
    // The engine reads these when its first page is made.
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        sandboxOff = true;
        data::writeLog(QStringLiteral(
            "the program runs as root: the web window runs without chromium's sandbox"));
    }
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        appendChromiumFlag("--disable-gpu");
    return sandboxOff;
}

frmBrowser::frmBrowser(QWidget* parent) : shell::ToolWindow(parent) {
    prepareWebEngine();
    shell::setEditionWindowIcon(*this);
    createControls();
    const double dpi = logicalDpiY();
    resize(shell::twipsToPixels(kWidthTwips, dpi), shell::twipsToPixels(kHeightTwips, dpi));
}

frmBrowser::~frmBrowser() = default;

void frmBrowser::createControls() {
    const double dpi = logicalDpiY();
    // The address strip exists and stays hidden: nothing the user does reaches it.
    addressStrip_ = new QWidget(this);
    addressStrip_->setFixedHeight(shell::twipsToPixels(kAddressStripTwips, dpi));
    addressLabel_ = new QLabel(QStringLiteral("&Address:"), addressStrip_);
    addressBox_ = new QComboBox(addressStrip_);
    addressStrip_->setObjectName(QStringLiteral("Picture1"));
    addressLabel_->setObjectName(QStringLiteral("Label1"));
    addressBox_->setObjectName(QStringLiteral("Combo1"));
    addressBox_->setEditable(true);
    addressLabel_->setBuddy(addressBox_);
    auto* strip = new QHBoxLayout(addressStrip_);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(addressLabel_);
    strip->addWidget(addressBox_, 1);
    addressStrip_->hide();

    webBrowser1_ = new QWebEngineView(this);
    webBrowser1_->move(0, 0);
    connect(webBrowser1_, &QWebEngineView::loadStarted, this, [this] {
        loading_ = true;
        busyTimer_->start();
    });
    connect(webBrowser1_, &QWebEngineView::loadFinished, this, [this] {
        loading_ = false;
        busyTimer_->start();
    });

    busyTimer_ = new QTimer(this);
    busyTimer_->setInterval(kBusyTickMs);
    connect(busyTimer_, &QTimer::timeout, this, &frmBrowser::timer1Tick);
}

void frmBrowser::setStartingaddress(const QString& address) {
    startingaddress_ = address;
    if (address.isEmpty()) return;
    addressBox_->setEditText(address);
    addressBox_->addItem(address);
    // Busy from here: the engine reports the start of the load a little later.
    loading_ = true;
    busyTimer_->start();
    webBrowser1_->setUrl(QUrl(address));
}

void frmBrowser::timer1Tick() {
    if (loading_) {
        setWindowTitle(kWorking);
        return;
    }
    busyTimer_->stop();
    setWindowTitle(webBrowser1_->title());
}

void frmBrowser::fitBrowser() {
    // A minimised window has no room: the control then keeps no size at all.
    const double dpi = logicalDpiY();
    const int margin = shell::twipsToPixels(kMarginTwips, dpi);
    webBrowser1_->resize(std::max(0, width() - margin), std::max(0, height() - margin));
}

void frmBrowser::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitBrowser();
}

void frmBrowser::windowClosing() { busyTimer_->stop(); }

frmBrowser* openWebWindow(shell::Hoofdform& hoofdform, const QString& address) {
    frmBrowser* w = nullptr;
    for (QMdiSubWindow* sub : hoofdform.mdiArea()->subWindowList()) {
        if (auto* open = qobject_cast<frmBrowser*>(sub->widget()); open && !sub->isHidden()) {
            w = open;
            hoofdform.mdiArea()->setActiveSubWindow(sub);
            break;
        }
    }
    if (!w) {
        w = new frmBrowser;
        QMdiSubWindow* sub = hoofdform.addChildWindow(w);
        const double dpi = hoofdform.logicalDpiY();
        sub->move(0, shell::twipsToPixels(kTopTwips, dpi));
        sub->resize(shell::twipsToPixels(kWidthTwips, dpi),
                    shell::twipsToPixels(kHeightTwips, dpi));
        sub->show();
        hoofdform.mdiArea()->setActiveSubWindow(sub);
    }
    w->setStartingaddress(address);
    return w;
}

}  // namespace search

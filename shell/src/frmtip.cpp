/*
 * Shows the "Getting started" tool window: a banner, three frames of link labels that run
 * main-window commands or open web pages and help, a "do not show" tick box and a Close button.
 * The constructor builds and wires everything. load sizes the window and centres it in the main
 * window, sets the title and edition look, and returns false when the window should not be shown.
 * Hovering a link colours it. A mouse move over the window or its frames resets every link's
 * colour, and the two format links turn red when their format is in use.
 */
#include "shell/frmtip.h"

#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "data/globals.h"
#include "data/settings.h"
#include "data/shellroutines.h"
#include "platform/events.h"
#include "platform/shell.h"
#include "shell/hoofdform.h"
#include "shell/images.h"
#include "shell/linklabel.h"
#include "shell/shelllogic.h"

namespace shell {

namespace {

// Shared by the help link and helpTopic, so F1 and that link open the same topic.
constexpr int kHelpTopic = 10;
const QColor kFrameCaptionColour(0, 64, 64);  // &H00404000&
const QColor kRed(255, 0, 0);                 // &H000000FF&

// Each frame is a group box with a bold caption in the frame colour. Mouse tracking lets moves
// with no button held reach the event filter, which resets the link colours.
QGroupBox* frame(const QString& name, const QString& caption, QWidget* parent) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    QFont f = box->font();
    f.setBold(true);
    box->setFont(f);
    setTextColour(box, kFrameCaptionColour);
    box->setMouseTracking(true);
    return box;
}

}  // namespace

// The chosen colour marks the format links whose export is switched on.
QColor frmTip::hoverColour() { return {128, 128, 255}; }  // &H00FF8080&
QColor frmTip::chosenColour() { return kRed; }
QColor frmTip::buttonTextColour() const { return palette().color(QPalette::ButtonText); }

// WA_DeleteOnClose deletes the window once it closes, which is why load and CenterChild guard
// against deletion with QPointer.
frmTip::frmTip(Hoofdform* main) : ToolWindow(nullptr), main_(main) {
    setObjectName(QStringLiteral("frmTip"));
    setWindowTitle(QStringLiteral("Getting started"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setMouseTracking(true);
    const double dpi = logicalDpiX();
    setFixedSize(twipsToPixels(7830, dpi), twipsToPixels(5175, dpi));

    // The banner with the product icon and the title.
    const int bannerHeight = twipsToPixels(1560, dpi);
    banner_ = new QLabel(this);
    banner_->setObjectName(QStringLiteral("Image5"));
    banner_->setFixedHeight(bannerHeight);
    // width() is already the fixed size here, so the banner picture spans the whole window.
    banner_->setPixmap(bannerPicture(width(), bannerHeight));
    imgVK_ = new QLabel(banner_);
    imgVK_->setObjectName(QStringLiteral("imgVK"));
    // The picture is two thirds of the banner's height and starts a sixth down, which centres it
    // vertically. Example: a 96-pixel banner gives a 64-pixel picture at y 16, leaving 16 pixels
    // below.
    imgVK_->setPixmap(productPicture(bannerHeight * 2 / 3));
    imgVK_->move(16, bannerHeight / 6);
    titleLabel_ = new QLabel(banner_);
    titleLabel_->setObjectName(QStringLiteral("Label1"));
    titleLabel_->setAttribute(Qt::WA_TranslucentBackground);
    QFont title = font();
    title.setBold(true);
    title.setPointSize(24);
    titleLabel_->setFont(title);
    titleLabel_->setAlignment(Qt::AlignCenter);
    // The title covers the whole banner and is translucent so the banner shows through. Because it
    // was created after imgVK_, it would lie on top, so imgVK_ is raised above it.
    titleLabel_->setGeometry(0, 0, width(), bannerHeight);
    setTextColour(titleLabel_, kRed);
    imgVK_->raise();

    auto* frame1 =
        frame(QStringLiteral("Frame1"), QStringLiteral("Getting Started in 4 Steps"), this);
    auto* steps = new QVBoxLayout(frame1);
    // addLink registers every link in links_ by its object name. The connects below look the links
    // up by the same names, so a rename must be made in both places.
    steps->addWidget(bulleted(addLink(
        QStringLiteral("Label2"), QStringLiteral("1 - Setup one or more lists with symbols."))));
    steps->addWidget(bulleted(addLink(QStringLiteral("Label3"),
                                      QStringLiteral("2 - Choose an export format and folder"))));
    steps->addWidget(
        bulleted(addLink(QStringLiteral("Label4"),
                         QStringLiteral("3 - Download historical quotes of the list(s)"))));
    steps->addWidget(bulleted(addLink(QStringLiteral("Label5"),
                                      QStringLiteral("4 - Download current quotes daily 20 "
                                                     "minutes after the markets are closed."))));
    steps->addStretch();

    auto* frame2 =
        frame(QStringLiteral("Frame2"), QStringLiteral("Getting Started using the Wizard"), this);
    auto* wizard = new QVBoxLayout(frame2);
    wizard->addWidget(bulleted(addLink(QStringLiteral("Label13"),
                                       QStringLiteral("Start the Easy Configuration Manager"))));

    auto* frame3 = frame(QStringLiteral("Frame3"), QStringLiteral("Resources"), this);
    auto* resources = new QVBoxLayout(frame3);
    resources->addWidget(bulleted(
        addLink(QStringLiteral("Label10"), QStringLiteral("How to setup Metastock format"))));
    resources->addWidget(bulleted(
        addLink(QStringLiteral("Label12"), QStringLiteral("How to setup Advanced get format"))));
    auto* line = new QFrame(frame3);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    resources->addWidget(line);
    resources->addWidget(bulleted(
        addLink(QStringLiteral("Label14"), QStringLiteral("Open the Help documentation"))));

    chk_ = new QCheckBox(QStringLiteral("&Do not Show this screen anymore"), this);
    chk_->setObjectName(QStringLiteral("chkLoadTipsAtStartup"));
    cmdOK_ = new QPushButton(QStringLiteral("Close"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setDefault(true);

    auto* right = new QVBoxLayout;
    right->addWidget(frame2);
    right->addWidget(frame3);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->setSpacing(10);
    columns->addWidget(frame1, 1);
    columns->addLayout(right, 1);
    bottomLine_ = new QWidget(this);
    bottomLine_->setFixedHeight(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chk_);
    bottom->addStretch();
    bottom->addWidget(cmdOK_);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 8);
    body->addLayout(columns, 1);
    body->addWidget(bottomLine_);
    body->addLayout(bottom);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(banner_);
    layout->addLayout(body, 1);

    // Moves over a frame are delivered to the frame, not to the window, so the frames are watched
    // too.
    for (QGroupBox* box : {frame1, frame2, frame3}) box->installEventFilter(this);
    installEventFilter(this);
    connect(links_.value(QStringLiteral("Label2")), &LinkLabel::clicked, main_,
            &Hoofdform::menustocklistopen_Click);
    connect(links_.value(QStringLiteral("Label3")), &LinkLabel::clicked, this,
            &frmTip::label3Click);
    connect(links_.value(QStringLiteral("Label4")), &LinkLabel::clicked, main_,
            &Hoofdform::menuhistory_Click);
    connect(links_.value(QStringLiteral("Label5")), &LinkLabel::clicked, main_,
            &Hoofdform::menudownloadnow_Click);
    connect(links_.value(QStringLiteral("Label13")), &LinkLabel::clicked, main_,
            &Hoofdform::mnuEasy_Click);
    connect(links_.value(QStringLiteral("Label10")), &LinkLabel::clicked, this,
            &frmTip::label10Click);
    connect(links_.value(QStringLiteral("Label12")), &LinkLabel::clicked, this,
            &frmTip::label12Click);
    connect(links_.value(QStringLiteral("Label14")), &LinkLabel::clicked, this,
            &frmTip::label14Click);
    // clicked fires only on a user click, not on the setChecked in load, so the setting is
    // written, as "1" or "0", only when the user changes the tick.
    connect(chk_, &QCheckBox::clicked, this, [](bool ticked) {
        data::saveSetting(QStringLiteral("scherm"),
                          ticked ? QStringLiteral("1") : QStringLiteral("0"));
    });
    // The Close button goes through closeWindow, which closes the sub-window that holds this
    // window.
    connect(cmdOK_, &QPushButton::clicked, this, &frmTip::closeWindow);
    // Gives the links their first colours before the window is shown.
    resetLinkColours();
}

LinkLabel* frmTip::addLink(const QString& name, const QString& text) {
    auto* link = new LinkLabel(text, this);
    link->setObjectName(name);
    QFont f = font();
    f.setBold(false);
    link->setFont(f);
    link->setWordWrap(true);
    // A second link with the same name would replace the first in links_.
    links_.insert(name, link);
    // The hover colour stays until the next mouse move over the window or a frame resets it.
    connect(link, &LinkLabel::hovered, this, [link] { link->setColour(hoverColour()); });
    return link;
}

QWidget* frmTip::bulleted(LinkLabel* link) {
    auto* row = new QWidget(this);
    auto* bullet = new QLabel(row);
    bullet->setPixmap(bulletPicture());
    bullet->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    bullet->setContentsMargins(0, 3, 0, 0);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bullet, 0, Qt::AlignTop);
    layout->addWidget(link, 1);
    link->setParent(row);
    return row;
}

// Pending events run first, and the child may be closed and deleted while they run, so the
// QPointer is checked. centerChildPosition gives a point in main-window coordinates, from which
// the MDI viewport's origin is subtracted. Example: a position of (300,120) with the viewport at
// (0,60) moves the child to (300,60). Events run again after the move, so callers must check again
// that they are still alive.
void frmTip::CenterChild(Hoofdform* parent, QWidget* child) {
    const QPointer<QWidget> alive(child);
    platform::yieldEvents();
    if (!alive) return;  // closed while the events ran
    const QToolBar* toolbar = parent->toolbar2();
    const QPoint pos = centerChildPosition(parent->width(), child->width(), toolbar->y(),
                                           toolbar->height(), parent->logicalDpiY());
    // The child lives in the MDI area, whose origin lies below the toolbar.
    const QPoint origin = parent->mdiArea()->viewport()->mapTo(parent, QPoint(0, 0));
    child->move(pos - origin);
    platform::yieldEvents();
}

bool frmTip::load() {
    // The sub-window is resized before centring because CenterChild centres by the child's width.
    QWidget* window = subWindow();
    if (!window) window = this;
    window->resize(size());
    const QPointer<frmTip> alive(this);
    CenterChild(main_, window);
    // Centring yields: a close of the main window meanwhile may have deleted this window.
    if (!alive) return false;
    titleLabel_->setText(data::g().appTitle);
    // Every edition but Velkaron hides the product picture and shows the title in white.
    if (data::g().edition != data::kEditionVelkaron) {
        imgVK_->hide();
        setTextColour(titleLabel_, Qt::white);
    }
    // A missing or non-numeric setting counts as 0; any other number, such as "1", keeps the
    // window from showing.
    const int scherm =
        data::settingInt(data::getSetting(QStringLiteral("scherm"), QStringLiteral("0")))
            .value_or(0);
    if (scherm != 0) return false;
    chk_->setChecked(false);
    markChosenFormats();
    return true;
}

// A non-empty "label10tag" setting replaces Label10's text with the "label10" setting and keeps
// the tag for label10Click. An empty tag leaves the designed text.
void frmTip::activate() {
    label10Tag_ = data::getSetting(QStringLiteral("label10tag"), QString());
    if (!label10Tag_.isEmpty())
        links_.value(QStringLiteral("Label10"))
            ->setText(data::getSetting(QStringLiteral("label10"),
                                       QStringLiteral("How to setup Metastock format")));
}

// Red marks a format that is switched on; otherwise the link takes the button-text colour.
void frmTip::markChosenFormats() {
    links_.value(QStringLiteral("Label10"))
        ->setColour(data::settings().useMetastock ? chosenColour() : buttonTextColour());
    links_.value(QStringLiteral("Label12"))
        ->setColour(data::settings().useAdvancedGet ? chosenColour() : buttonTextColour());
}

// Every link except the two format links goes back to the button-text colour, and
// markChosenFormats then colours those two.
void frmTip::resetLinkColours() {
    for (auto it = links_.cbegin(); it != links_.cend(); ++it)
        if (it.key() != QLatin1String("Label10") && it.key() != QLatin1String("Label12"))
            it.value()->setColour(buttonTextColour());
    markChosenFormats();
}

// Only the four step links follow the main window's command states. Label3 and the resource links
// keep their enabled state.
void frmTip::updateLinkStates(const MenuStates& states) {
    const std::pair<const char*, Command> steps[] = {{"Label2", Command::ListManagement},
                                                     {"Label4", Command::HistoricalQuotes},
                                                     {"Label5", Command::CurrentQuotes},
                                                     {"Label13", Command::EasyConfiguration}};
    for (const auto& [link, command] : steps)
        links_.value(QString::fromLatin1(link))->setEnabled(states.enabled(command));
}

void frmTip::label3Click() {
    // exec blocks until the menu closes. The colours are then refreshed from the settings, in case
    // the choice switched a format on or off.
    if (QMenu* menu = main_->menuexportformat()) menu->exec(QCursor::pos());
    markChosenFormats();
}

void frmTip::label10Click() {
    // The address comes from the web: only a web address goes to the browser; anything else
    // opens the built-in page.
    if (!label10Tag_.isEmpty() && isWebAddress(label10Tag_)) {
        data::shellOpen(label10Tag_.trimmed());
        return;
    }
    // With no usable tag, the edition's Metastock page opens; an empty address opens nothing.
    const QString url = metastockPageUrl(data::g().edition);
    if (!url.isEmpty()) data::shellOpen(url);
}

void frmTip::label12Click() {
    const QString url = advancedGetPageUrl(data::g().edition);
    if (!url.isEmpty()) data::shellOpen(url);
}

void frmTip::label14Click() { data::Showhelp(QString(), this, kHelpTopic); }

std::optional<qint32> frmTip::helpTopic() const { return kHelpTopic; }

bool frmTip::eventFilter(QObject* watched, QEvent* event) {
    // Moves over the link labels themselves are not watched here, so a hovered link keeps its
    // colour while the pointer stays on it.
    if (event->type() == QEvent::MouseMove &&
        (watched == this || qobject_cast<QGroupBox*>(watched)))
        resetLinkColours();
    // QWidget::eventFilter returns false, so the event still goes on to its target.
    return QWidget::eventFilter(watched, event);
}

void frmTip::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        // The window is a plain widget, not a dialog, so cmdOK_'s default flag does not make
        // Return close it; Return, Enter and Escape are handled here instead.
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            closeWindow();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void frmTip::paintEvent(QPaintEvent* event) {
    // The border is drawn after the base paint, so it lies on top of the white background, and
    // starts below the banner.
    QWidget::paintEvent(event);
    // Lines in the grey-text colour along the left, right and bottom edges and above the
    // bottom row.
    QPainter p(this);
    p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    const int w = width() - 1, h = height() - 1;
    p.drawLine(0, banner_->height(), 0, h);
    p.drawLine(w, banner_->height(), w, h);
    p.drawLine(0, h, w, h);
    // bottomLine_ is a one-pixel placeholder that the layout places above the bottom row; the line
    // is drawn at its centre, 10 pixels in from each side, matching the body's margins.
    const int y = bottomLine_->geometry().center().y();
    p.drawLine(10, y, w - 10, y);
}

}  // namespace shell

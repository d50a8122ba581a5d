#include "shell/cmdnews.h"

#include <QPushButton>

#include "shell/images.h"
#include "shell/shelllogic.h"

namespace shell {

namespace {
// The design size, 555 by 375 twips.
QSize buttonSize(const QWidget* w) {
    const double dpi = w->logicalDpiX();
    return {twipsToPixels(555, dpi), twipsToPixels(375, dpi)};
}
}  // namespace

cmdNews::cmdNews(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cmdNews"));
    cmdNews2_ = new QPushButton(QStringLiteral("&Help"), this);
    cmdNews2_->setObjectName(QStringLiteral("cmdNews2"));
    cmdNews2_->setIcon(helpPicture());
    // The caption and picture must fit, so the button is never narrower than its own hint.
    const QSize design = buttonSize(this);
    const QSize hint = cmdNews2_->sizeHint();
    cmdNews2_->setFixedSize(qMax(design.width(), hint.width()),
                            qMax(design.height(), hint.height()));
    cmdNews2_->move(0, 0);
    connect(cmdNews2_, &QPushButton::clicked, this, &cmdNews::Click);
    setMinimumSize(cmdNews2_->size());
}

QSize cmdNews::sizeHint() const { return cmdNews2_->size(); }

}  // namespace shell

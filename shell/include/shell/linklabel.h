#pragma once

#include <QColor>
#include <QLabel>

// A label that acts as a link: the hand cursor over it, one click signal and a signal when the
// mouse comes over it.
namespace shell {

class LinkLabel : public QLabel {
    Q_OBJECT
  public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);
    // The colour the text is drawn in (kept while the label is disabled greyed by the style).
    void setColour(const QColor& colour);
    QColor colour() const;

  signals:
    void clicked();
    void hovered();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
};

// Sets the colour of a label's text in the active and inactive states.
void setTextColour(QWidget* label, const QColor& colour);

}  // namespace shell

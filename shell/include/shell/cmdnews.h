#pragma once

#include <QWidget>

class QPushButton;

// `cmdNews`: the program's Help button. One "&Help" button of fixed size in the top left corner,
// whatever size the host gives the control; each click raises `Click`, and the host opens its
// own help topic.
namespace shell {

class cmdNews : public QWidget {
    Q_OBJECT
  public:
    explicit cmdNews(QWidget* parent = nullptr);
    QPushButton* button() const { return cmdNews2_; }
    QSize sizeHint() const override;

  signals:
    void Click();

  private:
    QPushButton* cmdNews2_;
};

}  // namespace shell

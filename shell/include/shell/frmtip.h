#pragma once

#include <QHash>

#include "shell/toolwindow.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

// `frmTip`: the getting-started window, a borderless sub-window of the main window with links
// to the first steps, the wizard, two instruction pages and the help file.
namespace shell {

class Hoofdform;
class LinkLabel;
class MenuStates;

class frmTip : public ToolWindow {
    Q_OBJECT
  public:
    explicit frmTip(Hoofdform* main);

    // The load: placement, title, edition, and "scherm": false when the user switched the
    // window off (the caller then closes it unseen).
    bool load();
    // Every activation: the first Resources link takes its address and caption from the
    // settings "label10tag" and "label10".
    void activate();

    // `CenterChild`: horizontally centred in the parent, 1000 twips below its toolbar.
    static void CenterChild(Hoofdform* parent, QWidget* child);
    void markChosenFormats();
    void resetLinkColours();
    // The step links follow the enabled states of the commands they run.
    void updateLinkStates(const MenuStates& states);

    // The link clicks.
    void label3Click();   // Export format popup
    void label10Click();  // MetaStock instructions, or the address from the web
    void label12Click();  // Advanced GET instructions
    void label14Click();  // help

    LinkLabel* link(const QString& name) const { return links_.value(name); }
    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* imgVK() const { return imgVK_; }
    QCheckBox* chkLoadTipsAtStartup() const { return chk_; }
    QPushButton* cmdOK() const { return cmdOK_; }
    QString label10Tag() const { return label10Tag_; }

    // Link colours.
    static QColor hoverColour();
    static QColor chosenColour();
    QColor buttonTextColour() const;

  protected:
    // F1: the page its help link opens, the main window's.
    std::optional<qint32> helpTopic() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    LinkLabel* addLink(const QString& name, const QString& text);
    QWidget* bulleted(LinkLabel* link);

    Hoofdform* main_;
    QLabel* banner_ = nullptr;
    QLabel* imgVK_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QCheckBox* chk_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QWidget* bottomLine_ = nullptr;
    QHash<QString, LinkLabel*> links_;
    QString label10Tag_;
};

}  // namespace shell

#pragma once

#include <QString>
#include <QWidget>

class QPushButton;
class QTextBrowser;

// The program's help: HTML pages shipped as resources under ":/help", one a topic
// ("topic80.html" for topic 80), "contents.html" the table of contents. One window shows them,
// with links between the pages.
namespace platform {

// The resource path of the topic's page; the contents page when the topic has none.
QString helpPageFor(qint32 topic);
// The contents page.
QString helpContentsPage();

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the topic's page (the contents page when it has none).
    void showTopic(qint32 topic);
    void showContents();

    QTextBrowser* browser() const { return browser_; }
    // The resource path shown now.
    QString currentPage() const;

  private:
    void updateTitle();

    QPushButton* contentsButton_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QPushButton* forwardButton_ = nullptr;
    QTextBrowser* browser_ = nullptr;
};

}  // namespace platform

#pragma once

#include <QPointer>
#include <QTreeWidget>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "data/symboltable.h"
#include "lists/marketformrules.h"
#include "lists/searchlinks.h"
#include "platform/database.h"
#include "shell/toolwindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shell {
class cmdNews;
}

// `marketform`: the list management window. The market view on the left shows the symbols of
// one market, the list view on the right those of the current user list, and the buttons
// between them move symbols from one to the other. Opened as "View components" it shows only
// the market "Indices" and the buttons that open an index's components and a symbol's pages.
// The main window adds it as an MDI child (see installListWindows).
namespace lists {

class ListPopups;

// A report-style view of symbols: several rows selectable, sorted by a column of our choosing.
// It tells the window of every mouse press after the view has handled it (so a right click
// has selected its row), and leaves Ctrl+A and typed letters to the window.
class SymbolView : public QTreeWidget {
    Q_OBJECT
  public:
    SymbolView(const QStringList& columns, QWidget* parent = nullptr);
    // Adds the rows with sorting off, then sorts by the view's sort state.
    void addRows(const std::vector<QStringList>& rows);
    void applySort();
    SortState sort;
    int selectedCount() const;
    // The one selected row (nullptr unless exactly one is selected).
    QTreeWidgetItem* oneSelected() const;
    // The row a symbol operation takes: the current row when it is selected, else the first
    // selected one.
    QTreeWidgetItem* selectedRow() const;

  signals:
    void mouseDown(Qt::MouseButton button, const QPoint& globalPos);
    void keyDown(int key, Qt::KeyboardModifiers modifiers);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString&) override {}
};

class marketform : public shell::ToolWindow {
    Q_OBJECT
  public:
    // `viewComponents`: listViewMode, as the main window's two Portfolio entries set it.
    // `popups`: the main window's popup menus (none in a window made on its own).
    explicit marketform(bool viewComponents, ListPopups* popups = nullptr,
                        QWidget* parent = nullptr);
    ~marketform() override;

    // A fixed frame with a close box, without minimise and maximise buttons.
    static Qt::WindowFlags subWindowFlags();

    bool viewComponents() const { return viewComponents_; }
    // True when the market view was clicked last, false for the list view.
    bool lastSel = false;
    // True while a command or a fill runs: the window's controls wait, disabled.
    bool isBusy() const { return busy_ > 0; }

    // ---- the choices ----
    void marketPicked();  // the market combo's current entry was chosen
    void listPicked();    // the list combo's current entry was chosen
    // Chooses an entry as the user would (a test's or the load's choice).
    void chooseMarket(int entry);
    void chooseList(int entry);
    // The window came to the front: another window may have changed the current list.
    void windowActivated();

    // ---- fills ----
    void fillMarketView();
    void lijstenvullen();

    // ---- commands ----
    void runListCommand(int index);
    void showCommandTip(int index);
    void kopieernaarlijst(int nummer, bool alles, bool verwijder);
    void verwijdervandatabase();
    void viewSelectedIndex();
    void sProfile();
    void sNews();
    void sResearch();
    void sOptions();

    // ---- selection, popup menus, keys, sorting, renaming, help ----
    void marketRowClicked();
    void listRowClicked();
    void marketViewMouseDown(Qt::MouseButton button, const QPoint& globalPos);
    void listViewMouseDown(Qt::MouseButton button, const QPoint& globalPos);
    void viewKeyDown(SymbolView* view, int key, Qt::KeyboardModifiers modifiers);
    void sortView(SymbolView* view, int column);
    void storeListName();

    // ---- controls, for the main window's popup items and for tests ----
    QComboBox* marketCombo() const { return marketCombo_; }
    QComboBox* listCombo() const { return listCombo_; }
    QLineEdit* listNameBox() const { return listNameBox_; }
    SymbolView* marketView() const { return marketView_; }
    SymbolView* listView() const { return listView_; }
    QLabel* marketCount() const { return marketCount_; }
    QLabel* listCount() const { return listCount_; }
    QPushButton* command(int index) const { return commandButtons_.at(static_cast<size_t>(index)); }
    QPushButton* viewButton() const { return viewButton_; }
    QPushButton* profileButton() const { return profileButton_; }
    QPushButton* researchButton() const { return researchButton_; }
    QPushButton* newsButton() const { return newsButton_; }
    QPushButton* optionsButton() const { return optionsButton_; }
    shell::cmdNews* helpButton() const { return helpButton_; }
    const QString& listColumn() const { return listColumn_; }

  protected:
    // Management and View Components have their own topics.
    std::optional<qint32> helpTopic() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A window closed during a command goes once the command has ended.
    void windowClosing() override;

  private:
    friend class BusyScope;
    void buildControls();
    void load();
    void marketChosen();
    void listChosen();
    void hideForViewComponents();
    void disablePageControls();
    void applyRowClick(const RowClickStates& states);
    void openPage(SymbolPage page);
    std::optional<QString> pageSymbol() const;
    qint64 chosenMarketId() const;
    // The rows of a view as its statement reads them on the window's own connection.
    using ViewRows = std::function<std::vector<data::StoredSymbol>(platform::Database&)>;
    void fillView(SymbolView* view, QLabel* count, const ViewRows& read, bool withMarket);
    // Lets the message loop run; false once the window was closed meanwhile, and the command
    // then ends there.
    [[nodiscard]] bool yieldOnce();
    [[nodiscard]] bool settle(int times);
    void commandBody(int index);
    void addSelected();
    void addMarketToList(qint64 marketId);
    void clearCurrentList();
    void removeSelected();
    void removeFromDatabase();
    void setWaiting(bool waiting);
    void finishClose();

    const bool viewComponents_;
    QPointer<ListPopups> popups_;
    QString listColumn_ = QStringLiteral("list1");
    int listOfView_ = 0;             // the list the list view shows; 0 until one is chosen
    bool marketChosenOnce_ = false;  // the market view shows nothing until a market is chosen
    bool loaded_ = false;
    int busy_ = 0;
    bool closing_ = false;
    bool deleteWhenIdle_ = false;

    QComboBox* marketCombo_ = nullptr;
    QComboBox* listCombo_ = nullptr;
    QLineEdit* listNameBox_ = nullptr;
    SymbolView* marketView_ = nullptr;
    SymbolView* listView_ = nullptr;
    std::array<QPushButton*, 5> commandButtons_{};
    QPushButton* viewButton_ = nullptr;
    QPushButton* profileButton_ = nullptr;
    QPushButton* researchButton_ = nullptr;
    QPushButton* newsButton_ = nullptr;
    QPushButton* optionsButton_ = nullptr;
    QLabel* listLabel_ = nullptr;
    QLabel* marketLabel_ = nullptr;
    QLabel* marketCountLabel_ = nullptr;
    QLabel* listCountLabel_ = nullptr;
    QLabel* listNameLabel_ = nullptr;
    QLabel* marketCount_ = nullptr;
    QLabel* listCount_ = nullptr;
    shell::cmdNews* helpButton_ = nullptr;
};

}  // namespace lists

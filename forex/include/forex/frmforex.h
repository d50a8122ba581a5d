#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <memory>

#include "forex/ddeboxes.h"
#include "forex/forexexport.h"
#include "forex/forexrules.h"
#include "platform/tickfeed.h"
#include "shell/toolwindow.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTreeWidget;

namespace data {
class clsData;
}
namespace shell {
class Hoofdform;
}

namespace forex {

class frmTicker;

// `frmForex`: the Forex feed's tool window ("Forex DDE Reciever"). It keeps the currency pairs
// of table ddetickers in its list, links each to the price feed (bid, ask, high, low, time),
// colours the list as ticks come and writes each bid or ask tick as a MetaStock intraday bar
// while exporting.
class frmForex : public shell::ToolWindow {
    Q_OBJECT
  public:
    // The window takes the feed (the tick-file replay in the program) and the chart toolbar.
    explicit frmForex(std::unique_ptr<platform::TickFeed> feed,
                      std::unique_ptr<ChartToolbar> toolbar = std::make_unique<NoChartToolbar>(),
                      QWidget* parent = nullptr);
    ~frmForex() override;

    static Qt::WindowFlags subWindowFlags();

    // The list from the table, sorted, with new DDE boxes; `key` selects nothing (always 0).
    void refreshList(int key = 0);
    data::clsData& objData() { return *objData_; }
    // Makes every listed symbol a security of the folder.
    FolderCheck checkMetastockFolder(const QString& folder);

    // The commands, as their buttons run them.
    void connectFeed();     // "&Connect"
    void disconnectFeed();  // "D&isconnect"
    void addSymbol();       // "&Add"
    void deleteSymbol();    // "&Delete"
    void editSymbol();      // "&Edit"
    void loadSet();         // "&Load"
    void changeFolder();    // "C&hange"
    void startClicked();    // "&Start"
    void stopExport();      // "S&top"

    bool exporting() const;
    const DdeBoxes& boxes() const { return boxes_; }
    ForexExport& metaStock() { return export_; }
    QString statusText() const;
    frmTicker* tickerDialog() const { return ticker_; }
    // Writes the factor columns of the symbol's rows (the price-factor dialog's Ok).
    void setFactor(const QString& symbol, const QString& factor, const QString& factortype);

    QTreeWidget* list() const { return list_; }
    QPushButton* connectButton() const { return connectButton_; }
    QPushButton* disconnectButton() const { return disconnectButton_; }
    QPushButton* addButton() const { return addButton_; }
    QPushButton* deleteButton() const { return deleteButton_; }
    QPushButton* editButton() const { return editButton_; }
    QPushButton* loadButton() const { return loadButton_; }
    QPushButton* changeButton() const { return changeButton_; }
    QPushButton* startButton() const { return startButton_; }
    QPushButton* stopButton() const { return stopButton_; }
    QPushButton* closeButton() const { return closeButton_; }
    QLabel* folderLabel() const { return folderLabel_; }
    QRadioButton* priceOption(TradePrice p) const {
        return priceOptions_[static_cast<size_t>(p) - 1];
    }
    QRadioButton* exportOnConnectOption() const { return onConnectOption_; }
    QRadioButton* exportManualOption() const { return manualOption_; }

  protected:
    std::optional<qint32> helpTopic() const override;
    void windowClosing() override;

  private:
    void buildControls();
    void loadWindow();
    void fillListview();
    void addDefaultPairs();
    void copyBoxesToList();
    void setStatus(const QString& text);
    void setConnected(bool connected);
    void exportModeClicked();
    [[nodiscard]] platform::Status startExport();
    void valueArrived(const QString& topic, const QString& item, const QString& value);
    void tick(int row, Topic topic);
    void priceTick(int row, Topic topic);
    void timeTick(int row);
    void exportBar(int row);
    TradePrice tradePrice() const;
    QString folder() const;
    QStringList symbols() const;
    void saveSettings();

    std::unique_ptr<platform::TickFeed> feed_;
    std::unique_ptr<data::clsData> objData_;
    ForexExport export_;
    DdeBoxes boxes_;
    QPointer<frmTicker> ticker_;
    bool closed_ = false;

    QTreeWidget* list_ = nullptr;
    QPushButton* connectButton_ = nullptr;
    QPushButton* disconnectButton_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    QPushButton* changeButton_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    std::array<QRadioButton*, 3> priceOptions_{};
    QRadioButton* onConnectOption_ = nullptr;
    QRadioButton* manualOption_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* statusPanel_ = nullptr;
};

// `frmTicker`: the price-factor dialog of one symbol, not modal. Ok stores the factor through
// the Forex window's `objData` and writes the factor columns of that symbol's row.
class frmTicker : public QDialog {
    Q_OBJECT
  public:
    frmTicker(frmForex* owner, QString ticker, QString factor, QString factortype);

    QString ticker, factor, factortype;

    // (Re)fills the controls from ticker, factor and factortype.
    void loadDialog();
    void okClicked();

    QCheckBox* multiplyBox() const { return multiplyBox_; }
    QCheckBox* divideBox() const { return divideBox_; }
    QComboBox* multiplyList() const { return multiplyList_; }
    QComboBox* divideList() const { return divideList_; }
    QLabel* symbolLabel() const { return symbolLabel_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

  private:
    frmForex* owner_;
    QLabel* symbolLabel_ = nullptr;
    QCheckBox* multiplyBox_ = nullptr;
    QCheckBox* divideBox_ = nullptr;
    QComboBox* multiplyList_ = nullptr;
    QComboBox* divideList_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

// Shows the one Forex window as a sub-window of the main window, or brings it forward.
frmForex* showForex(shell::Hoofdform& hoofdform);

}  // namespace forex

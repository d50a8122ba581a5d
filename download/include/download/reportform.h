#pragma once

#include <QDialog>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace data {
class clsData;
}
namespace shell {
class cmdNews;
}

// The "Current Download Report": what the last current-quote run (or the scheduled runs since
// the scheduler started) could not download, did not find, found renamed or did not update.
namespace download {

// The report's four lists as the bookkeeping tables hold them, each sorted by its symbol.
struct ReportLists {
    QStringList notDownloaded;                 // nietgelukt
    QStringList notFound;                      // vervallen
    QVector<QPair<QString, QString>> changed;  // newtickers: old and new symbol
    QStringList notUpdated;                    // verworpen
};

// Reads the four tables. A failing query goes to the error dialog: Retry reads it again, Ignore
// leaves its list empty, Abort ends the reading (false) with the lists read so far.
[[nodiscard]] bool readReportLists(data::clsData& tables, ReportLists* lists);

// Removes the symbols from the symbol table (and so from every list), then empties the
// not-found and not-updated bookkeeping and the queues of the later passes, keeping the rows
// of Amsterdam, Brussels, Lisbon and Paris. False when the user aborted in the error dialog.
[[nodiscard]] bool removeSymbolsFromDatabase(const QStringList& symbols);

// `reportform`: the report window, shown modally. The lists are a snapshot of the tables taken
// when it opens.
class reportform : public QDialog {
    Q_OBJECT
  public:
    explicit reportform(QWidget* parent = nullptr);

    // "&Remove Symbols from Database": asks "Delete Symbols?" and removes the not-found
    // symbols of the snapshot. Asks nothing when the snapshot is empty or already removed.
    void removeNotFoundSymbols();
    // Help topic 180; the button only: this window takes no F1.
    void showHelp();

    QTreeWidget* notDownloadedList() const { return listView1_; }
    QTreeWidget* notFoundList() const { return listView2_; }
    QTreeWidget* changedList() const { return listView3_; }
    QTreeWidget* notUpdatedList() const { return listView4_; }
    QLabel* notDownloadedLabel() const { return label3_; }
    QLabel* notFoundLabel() const { return label4_; }
    QLabel* changedLabel() const { return label2_; }
    QLabel* notUpdatedLabel() const { return label1_; }
    QPushButton* removeButton() const { return command1_; }
    shell::cmdNews* helpButton() const { return cmdhelp_; }

  private:
    void buildControls();
    void loadReport();

    // The not-found symbols as the window opened; consumed by a completed removal.
    QStringList notFound_;
    bool removed_ = false;

    QTreeWidget* listView1_ = nullptr;
    QTreeWidget* listView2_ = nullptr;
    QTreeWidget* listView3_ = nullptr;
    QTreeWidget* listView4_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLabel* label3_ = nullptr;
    QLabel* label4_ = nullptr;
    QPushButton* command1_ = nullptr;
    shell::cmdNews* cmdhelp_ = nullptr;
};

}  // namespace download

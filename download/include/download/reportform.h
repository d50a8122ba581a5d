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

  private:
    void buildControls();
    void loadReport();

    // The not-found symbols as the window opened; consumed by a completed removal.
    QStringList notFound_;
    bool removed_ = false;

    QTreeWidget* notDownloadedList_ = nullptr;
    QTreeWidget* notFoundList_ = nullptr;
    QTreeWidget* changedList_ = nullptr;
    QTreeWidget* notUpdatedList_ = nullptr;
    QLabel* notUpdatedLabel_ = nullptr;
    QLabel* changedLabel_ = nullptr;
    QLabel* notDownloadedLabel_ = nullptr;
    QLabel* notFoundLabel_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    shell::cmdNews* helpButton_ = nullptr;
};

}  // namespace download

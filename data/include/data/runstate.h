#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <array>

namespace data {

// A bulk file a run appends to: its number among platform::OpenFiles (0 while closed) and the
// path it was opened for, so that a number that another file took since is never used.
struct OpenBulkFile {
    int number = 0;
    QString path;
    // The number is open, on `expected`.
    bool isOpenAs(const QString& expected) const;
};

// What one download or import run holds. The run makes one when it starts and hands it to its
// engines and writers; each reads and sets the one of the run it serves. So a Stop stops only
// its own run, and nothing of a finished run reaches the next: the next run starts from a
// fresh one.
struct RunState {
    // Set by the run's Stop, an Abort in a writer's error dialog, a refused file name, the
    // folder prompt's Cancel and the folder-table rebuild's Cancel; the engines and writers end
    // at their next test of it.
    bool stopDownload = false;

    // MetaStock placement: while `autoPlaceNewSymbols` holds, a new symbol goes into
    // `askStartFolder` without asking; otherwise the folder prompt asks where `askSymbol`
    // (`askName`) goes and leaves its answer in `chosenSymbolFolder` (empty: none).
    bool autoPlaceNewSymbols = false;
    QString askStartFolder, askSymbol, askName, chosenSymbolFolder;

    // The run's bulk files (in the order of xport::BulkFile: ami1, ami2, adv, Vision 2000,
    // Vikingen) of the current-quote family (also the package import) and of the historical one.
    std::array<OpenBulkFile, 5> currentBulkFiles{}, historyBulkFiles{};

    // The Excel workbooks of the run: those an `ewriter` is appending to now (other writers of
    // the same workbook wait their turn), and for a full workbook the one its rows go on in.
    QHash<QString, bool> excelWorkbooksInUse;
    QHash<QString, QString> excelNextWorkbook;

    // The historical run: it fetches only the ranges the history table lists as failed
    // (`retryMissingQuotes`), as the one automatic retry (`autoRetryRunning`) or because the
    // report asked for them; the list a run of one list downloads; the last answer of the
    // history service (the same answer again is taken as none).
    bool retryMissingQuotes = false;
    bool autoRetryRunning = false;
    int downloadListNumber = 0;
    QString lastHistoryReply;

    // The Easy Configuration's package page handed this historical run over: a MetaStock
    // security that holds records takes the rows after its last one, as outside the wizard.
    bool wizardHandOver = false;

    // Called by the writers before they write the file at `path`: the run's first write into
    // its folder first removes the write-aside files that killed writers left there.
    void beforeWriteInto(const QString& path);
    // The folders the run has written into.
    QSet<QString> foldersWritten;
};

}  // namespace data

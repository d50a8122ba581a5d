/*
 * Tests Excel export: installing and checking the workbook template, naming and copying new
 * workbooks for a run, turning price and volume texts into cell text under a region's number
 * format, and ewriter, which appends rows to a workbook. An ewriter is given its columns or raw
 * text, and go() returns at once; rows are written later from the event loop, so tests call
 * waitIdle before reading the sheet. Writers that share one data::RunState share its workbook
 * numbering and take turns on the workbook. Dialogs are faked, and Unwritable makes a folder
 * refuse writes, as a workbook held open in Excel would.
 */
#include <QFile>
#include <QSet>

#include "excelenv.h"
#include "export/bulkfiles.h"

using xport::ewriter;

namespace {

// US groups with commas and uses a decimal point; Dutch does the reverse, so the tests below show
// which rule each text follows.
const QLocale kUs(QLocale::English, QLocale::UnitedStates);
const QLocale kDutch(QLocale::Dutch, QLocale::Netherlands);

// The name is appended to the folder as it stands, with no separator added, giving the same paths
// that newExcelFile returns.
QString excelName(const char* name) {
    return data::settings().folderExcel + QString::fromLatin1(name);
}

// ---- template, availability, new workbooks ----

class ExcelTemplate : public ExcelEnv {
  protected:
    // Each test gets a fresh run, so workbook numbering starts anew.
    data::RunState run;  // the run the workbooks are made for
};

TEST_F(ExcelTemplate, InstalledTemplateIsAnEmptyBlad1AndAWorkingTemplateStays) {
    EXPECT_TRUE(xport::excelAvailable());
    // The template installed by the environment reads back as a sheet with no rows.
    EXPECT_TRUE(sheet(xport::excelTemplatePath()).isEmpty());

    // A template the user gave a heading row is not replaced at the next start.
    platform::Workbook custom;
    custom.addSheet("Blad1");
    ASSERT_TRUE(custom.appendRow(0, {"Symbol", "Name"}).ok());
    // The template is overwritten with a heading row before installExcelTemplate runs again, and
    // that row must survive.
    ASSERT_TRUE(custom.save(xport::excelTemplatePath()).ok());
    ASSERT_TRUE(xport::installExcelTemplate().ok());
    EXPECT_EQ(sheet(xport::excelTemplatePath()), QList<QStringList>({{"Symbol", "Name"}}));
}

TEST_F(ExcelTemplate, NotAvailableWhenTheTemplateCannotServe) {
    platform::Workbook other;
    other.addSheet("Sheet1");
    ASSERT_TRUE(other.save(path("other.xls")).ok());
    // The cases run in order on the same template file, each spoiling what the previous one left.
    struct {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"missing", [&] { QFile::remove(xport::excelTemplatePath()); }},
        {"not a workbook", [&] { put(xport::excelTemplatePath(), "symbol,name\r\n"); }},
        {"no sheet Blad1",
         [&] {
             // The template is replaced by a workbook whose only sheet is "Sheet1".
             QFile::remove(xport::excelTemplatePath());
             QFile::copy(path("other.xls"), xport::excelTemplatePath());
         }},
    };
    for (const auto& c : cases) {
        c.spoil();
        EXPECT_FALSE(xport::excelAvailable()) << c.what;
    }
}

// An existing "-1" file makes the first quotes workbook take "-2" and stay untouched; history
// workbooks are numbered on their own, from 1, and each call takes the next number.
TEST_F(ExcelTemplate, NewWorkbooksTakeTheFirstFreeNumberedNameAsTemplateCopies) {
    put(excelName("quotes20410315-1.xls"), "an older run's workbook");
    const QString current = xport::newExcelFile(run, false);
    EXPECT_EQ(current, excelName("quotes20410315-2.xls"));
    // The new workbook is a byte copy of the template.
    EXPECT_EQ(bytes(current), bytes(xport::excelTemplatePath()));
    EXPECT_EQ(bytes(excelName("quotes20410315-1.xls")), "an older run's workbook");
    EXPECT_EQ(xport::newExcelFile(run, true), excelName("history-1.xls"));
    EXPECT_EQ(xport::newExcelFile(run, true), excelName("history-2.xls"));
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(ExcelTemplate, ARefusedCopyAsksToCloseTheFileInExcel) {
    platform::Scoped<WatchedDialogs> watched(platform::services().dialogs);
    Unwritable locked(folder("excel"));
    // Skipped where a locked folder still accepts files, because no refusal could happen there.
    if (!locked.refuses()) GTEST_SKIP() << "this system cannot refuse a folder its files";

    // Cancel: no workbook, the caller stops the run.
    watched->answer(platform::Answer::Cancel);
    // Cancel returns an empty name, and the caller takes that as the end of the run.
    EXPECT_EQ(xport::newExcelFile(run, false), QString());
    ASSERT_EQ(watched->shown().size(), 1u);
    EXPECT_EQ(watched->shown()[0].text,
              "Please close file " + excelName("quotes20410315-1.xls") + " in Excel");
    EXPECT_EQ(watched->shown()[0].buttons, platform::Buttons::RetryCancel);
    EXPECT_EQ(watched->shown()[0].title, "Velkaron");

    // Retry after the file was let go: the copy is made.
    watched->onMessage = [&](const platform::ShownMessage&) { locked.release(); };
    watched->answer(platform::Answer::Retry);
    EXPECT_EQ(xport::newExcelFile(run, false), excelName("quotes20410315-1.xls"));
    EXPECT_EQ(watched->shown().size(), 2u);
    EXPECT_TRUE(QFile::exists(excelName("quotes20410315-1.xls")));
}

// With the template gone the copy fails for a reason other than a lock, so the error dialog
// appears instead of the close-in-Excel request.
TEST_F(ExcelTemplate, OtherCopyFailuresGoToTheErrorDialog) {
    QFile::remove(xport::excelTemplatePath());
    dialogs().answer(platform::Answer::Abort);
    EXPECT_EQ(xport::newExcelFile(run, false), QString());
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].title, "Error 53");

    // Ignore returns the would-be name even though no workbook exists behind it, as the next check
    // shows.
    dialogs().answer(platform::Answer::Ignore);  // goes on: the name without a workbook
    EXPECT_EQ(xport::newExcelFile(run, false), excelName("quotes20410315-1.xls"));
    EXPECT_FALSE(QFile::exists(excelName("quotes20410315-1.xls")));
}

// ---- cell texts ----

TEST(ExcelCells, PricesAndVolumesFollowTheRegionalNumberFormat) {
    // Prices take two decimals; a comma or a point is read as the decimal sign; trailing junk is
    // ignored; text with no number, empty text and "-0" give zero.
    struct {
        const char* text;
        const char* us;
        const char* dutch;
    } prices[] = {
        {"12,5", "12.50", "12,50"},
        {"12.5", "12.50", "12,50"},
        {"1234567.891", "1,234,567.89", "1.234.567,89"},
        {"0.5", "0.50", "0,50"},
        {"-3.456", "-3.46", "-3,46"},
        {"12.5abc", "12.50", "12,50"},
        {"N/A", "0.00", "0,00"},
        {"", "0.00", "0,00"},
        {"-0", "0.00", "0,00"},
    };
    for (const auto& p : prices) {
        EXPECT_EQ(xport::excelPriceText(p.text, kUs), p.us) << p.text;
        EXPECT_EQ(xport::excelPriceText(p.text, kDutch), p.dutch) << p.text;
    }
    // Volumes round to whole numbers and are grouped by region.
    struct {
        const char* text;
        const char* us;
        const char* dutch;
    } volumes[] = {
        {"1234567", "1,234,567", "1.234.567"},
        {"1234.4", "1,234", "1.234"},  // the program's own decimal point, in either region
        {"0", "0", "0"},
        {"", "0", "0"},
        {"abc", "0", "0"},
    };
    for (const auto& v : volumes) {
        EXPECT_EQ(xport::excelVolumeText(v.text, kUs), v.us) << v.text;
        EXPECT_EQ(xport::excelVolumeText(v.text, kDutch), v.dutch) << v.text;
    }
    // A volume grouped in the region's own way is read the region's way.
    EXPECT_EQ(xport::excelVolumeText("1.234.567", kDutch), "1.234.567");
}

// ---- writing rows ----

// The writers of one run: they share its workbook turns and numbering.
class ExcelWriter : public ExcelEnv {
  protected:
    // Every ExcelWriter test starts with a fresh quotes workbook of its run; a failed copy stops
    // the test here.
    void SetUp() override {
        ExcelEnv::SetUp();
        workbook_ = xport::newExcelFile(run, false);
        ASSERT_FALSE(workbook_.isEmpty());
    }
    // A current-quote batch: 120 slots, the first `filled` with symbols.
    static void handBatch(ewriter& w, int filled, const QString& prefix = "S") {
        // Always 120 slots; slots past `filled` get an empty symbol and zero values, and the
        // writer skips them (80 filled slots give 80 rows).
        QStringList symbols, names;
        std::vector<qint32> dates(120, 0);
        std::vector<double> open(120, 0), high(120, 0), low(120, 0), close(120, 0), volume(120, 0);
        for (int i = 0; i < 120; ++i) {
            symbols << (i < filled ? prefix + QString::number(i) : QString());
            names << (i < filled ? "Name " + QString::number(i) : QString());
            if (i >= filled) continue;
            dates[i] = 20261214;
            open[i] = 12.5;
            high[i] = 13;
            low[i] = 12;
            close[i] = 12.75;
            volume[i] = 1234567;
        }
        w.ytickers(symbols);
        w.yName(names);
        w.ydate(dates);
        w.yopen(open);
        w.yhigh(high);
        w.ylow(low);
        w.yclose(close);
        w.yvolume(volume);
    }
    // The workbook made in SetUp, which the writers are pointed at.
    QString workbook_;
    data::RunState run;
};

// go() only schedules the write: Busy is true and the sheet is still empty until waitIdle lets the
// event loop run.
TEST_F(ExcelWriter, ABatchAddsOneRowPerFilledSlotAfterGoHasReturned) {
    ewriter w;
    w.setRun(&run);
    w.setNumberLocale(kUs);
    w.filename(workbook_);
    handBatch(w, 80);
    w.go();
    EXPECT_TRUE(w.Busy());
    EXPECT_TRUE(sheet(workbook_).isEmpty());  // nothing is written before the timer fires
    waitIdle({&w});

    const QList<QStringList> rows = sheet(workbook_);
    ASSERT_EQ(rows.size(), 80);
    // Under kUs the prices get two decimals and the volume is grouped with commas.
    EXPECT_EQ(rows[0], QStringList({"S0", "Name 0", "20261214", "12.50", "13.00", "12.00", "12.75",
                                    "1,234,567"}));
    EXPECT_EQ(rows[79].value(0), "S79");

    // Text columns handed over as text: a decimal comma and a zero open are written as they
    // read, and the next write goes below the first.
    w.ytickers({"ASML.AS", "", "INGA.AS"});
    w.yName({"ASML Holding", "", "ING Groep"});
    w.ydate(QStringList{"20261215", "", "20261215"});
    w.yopen(QStringList{"12,5", "", "0"});
    w.yhigh(QStringList{"13", "", "9.1"});
    w.ylow(QStringList{"12", "", "8.9"});
    w.yclose(QStringList{"12.8", "", "9"});
    w.yvolume(QStringList{"1234567", "", "0"});
    w.go();
    waitIdle({&w});
    const QList<QStringList> after = sheet(workbook_);
    ASSERT_EQ(after.size(), 82);
    EXPECT_EQ(after[80], QStringList({"ASML.AS", "ASML Holding", "20261215", "12.50", "13.00",
                                      "12.00", "12.80", "1,234,567"}));
    EXPECT_EQ(after[81], QStringList({"INGA.AS", "ING Groep", "20261215", "0.00", "9.10", "8.90",
                                      "9.00", "0"}));
}

// Raw lines with no symbol or with too few fields to have one are skipped; a line cut short after
// its first price gets zeros for the rest; every row takes HName as its name, whatever its symbol.
TEST_F(ExcelWriter, RawHistoryRowsAllCarryHNameAndSkipLinesWithoutSymbol) {
    ewriter w;
    w.setRun(&run);
    w.setNumberLocale(kUs);
    w.filename(workbook_);
    w.HName("ASML Holding");
    w.raw(
        "ASML.AS,20261210,600.5,610,599,605.25,1000\r\n"
        "lonely\r\n"
        ",20261211,1,2,3,4,5\r\n"
        "OTHER,20261212,1,2,3,4,2500000\r\n"
        "ASML.AS,20261213,7\r\n");
    w.go();
    waitIdle({&w});
    EXPECT_EQ(
        sheet(workbook_),
        QList<QStringList>(
            {{"ASML.AS", "ASML Holding", "20261210", "600.50", "610.00", "599.00", "605.25",
              "1,000"},
             {"OTHER", "ASML Holding", "20261212", "1.00", "2.00", "3.00", "4.00", "2,500,000"},
             {"ASML.AS", "ASML Holding", "20261213", "7.00", "0.00", "0.00", "0.00", "0"}}));

    // Raw mode stays on: rows handed over as columns still carry HName.
    w.ytickers({"X"});
    w.yName({"own name"});
    w.go();
    waitIdle({&w});
    EXPECT_EQ(sheet(workbook_).last().value(1), "ASML Holding");
}

// The writers of one run append to the one workbook; each write must keep the others' rows.
TEST_F(ExcelWriter, SeveralWritersOfARunLoseNoRows) {
    // Four writers of one run, 120 rows each under distinct prefixes, all started before any
    // finishes; 480 distinct symbols in the sheet show that no write replaced another's rows.
    std::vector<std::unique_ptr<ewriter>> writers;
    for (int i = 0; i < 4; ++i) {
        auto w = std::make_unique<ewriter>();
        w->setRun(&run);
        w->setNumberLocale(kUs);
        w->filename(workbook_);
        handBatch(*w, 120, QString("W%1-").arg(i));
        writers.push_back(std::move(w));
    }
    for (auto& w : writers) w->go();
    waitIdle({writers[0].get(), writers[1].get(), writers[2].get(), writers[3].get()});
    QSet<QString> symbols;
    for (const QStringList& row : sheet(workbook_)) symbols.insert(row.value(0));
    EXPECT_EQ(symbols.size(), 480);
}

// While one writer waits for the user (its workbook cannot be replaced), another writer of the
// run must not write the same workbook; once the first is done, both writes are in.
TEST_F(ExcelWriter, AWriterWaitsWhileAnotherHoldsTheWorkbook) {
    // Replaces the dialog service for this test so onMessage can act while the close-in-Excel
    // request is shown.
    platform::Scoped<WatchedDialogs> watched(platform::services().dialogs);
    Unwritable locked(folder("excel"));
    if (!locked.refuses()) GTEST_SKIP() << "this system cannot refuse a folder its files";

    ewriter first, second;
    for (ewriter* w : {&first, &second}) {
        w->setRun(&run);
        w->setNumberLocale(kUs);
        w->filename(workbook_);
    }
    handBatch(first, 3, "A");
    handBatch(second, 2, "B");
    // While the first writer waits on the dialog, the second is started and given 200 ms of
    // events; it must still be Busy then, not writing, and the lock is released only after that.
    watched->onMessage = [&](const platform::ShownMessage&) {
        second.go();
        QDeadlineTimer spell(200);
        while (!spell.hasExpired()) platform::yieldEvents();  // the second writer's turn comes
        EXPECT_TRUE(second.Busy());
        locked.release();
    };
    watched->answer(platform::Answer::Retry);
    first.go();
    waitIdle({&first, &second});

    ASSERT_EQ(watched->shown().size(), 1u);
    // One message only, and the rows show the first writer's batch before the second's.
    EXPECT_EQ(watched->shown()[0].text, "Please close file " + workbook_ + " in Excel");
    QStringList symbols;
    for (const QStringList& row : sheet(workbook_)) symbols << row.value(0);
    EXPECT_EQ(symbols, QStringList({"A0", "A1", "A2", "B0", "B1"}));
}

TEST_F(ExcelWriter, ALockedWorkbookCancelledLeavesItAsItWasAndEndsBusy) {
    Unwritable locked(folder("excel"));
    if (!locked.refuses()) GTEST_SKIP() << "this system cannot refuse a folder its files";
    // Cancel leaves the workbook byte for byte as it was, and the 5 lost rows are counted in the
    // log; the path is matched in lower case.
    dialogs().answer(platform::Answer::Cancel);
    const QByteArray before = bytes(workbook_);
    ewriter w;
    w.setRun(&run);
    w.filename(workbook_);
    handBatch(w, 5);
    w.go();
    waitIdle({&w});
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text, "Please close file " + workbook_ + " in Excel");
    EXPECT_EQ(bytes(workbook_), before);
    EXPECT_TRUE(logText().contains("excel: 5 rows not written to " + workbook_.toLower()));
}

TEST_F(ExcelWriter, AFailedWriteGoesToTheErrorDialogAndEndsBusy) {
    // Each case spoils the workbook further and clears the recorded dialogs; whether Ignore or
    // Abort is answered, the write ends and Busy clears, which waitIdle needs in order to return.
    struct {
        const char* what;
        std::function<void()> spoil;
        platform::Answer answer;
        const char* title;
    } cases[] = {
        {"workbook gone", [&] { QFile::remove(workbook_); }, platform::Answer::Ignore, "Error 53"},
        {"not a workbook", [&] { put(workbook_, "not a workbook"); }, platform::Answer::Abort,
         "Error 3146"},
    };
    for (const auto& c : cases) {
        c.spoil();
        dialogs().clear();
        dialogs().answer(c.answer);
        ewriter w;
        w.setRun(&run);
        w.filename(workbook_);
        handBatch(w, 2);
        w.go();
        waitIdle({&w});
        ASSERT_EQ(dialogs().shown().size(), 1u) << c.what;
        EXPECT_EQ(dialogs().shown()[0].title, c.title) << c.what;
    }
    EXPECT_TRUE(logText().contains("excel: 2 rows not written"));

    // Retry after the cause is gone writes the rows.
    dialogs().clear();
    ASSERT_TRUE(QFile::remove(workbook_));
    ewriter w;
    w.setRun(&run);
    w.filename(workbook_);
    handBatch(w, 2);
    platform::Scoped<WatchedDialogs> watched(platform::services().dialogs);
    watched->onMessage = [&](const platform::ShownMessage&) {
        QFile::copy(xport::excelTemplatePath(), workbook_);
    };
    watched->answer(platform::Answer::Retry);
    w.go();
    waitIdle({&w});
    EXPECT_EQ(sheet(workbook_).size(), 2);
}

// An Excel 97-2003 sheet ends at row 65,536; the rest goes on in the run's next workbook,
// which later writes of the run, by any writer, follow.
TEST_F(ExcelWriter, RowsPastAFullSheetGoOnInTheNextWorkbookOfTheRun) {
    // This is the run's first history workbook, "history-1"; it is filled to 6 rows short of the
    // limit, so of the 10 raw lines H0 to H5 fit and H6 to H9 go on in "history-2".
    const QString history = xport::newExcelFile(run, true);
    {
        platform::Workbook wb;
        ASSERT_TRUE(platform::Workbook::load(history, &wb).ok());
        for (int i = 0; i < platform::Workbook::kMaxRows - 6; ++i)
            ASSERT_TRUE(wb.appendRow(0, {"OLD"}).ok());
        ASSERT_TRUE(wb.save(history).ok());
    }
    ewriter w;
    w.setRun(&run);
    w.setNumberLocale(kUs);
    w.filename(history);
    w.HName("Name");
    QString text;
    // Line i has day i + 10, so H6 carries 20261216, as the first row of the next workbook shows.
    for (int i = 0; i < 10; ++i) text += QString("H%1,202612%2,1,2,3,4,5\r\n").arg(i).arg(i + 10);
    w.raw(text);
    w.go();
    waitIdle({&w});

    const QString next = excelName("history-2.xls");
    // After the write, the writer reports the next workbook as its file name.
    EXPECT_EQ(w.filename(), next);
    const QList<QStringList> full = sheet(history);
    ASSERT_EQ(full.size(), platform::Workbook::kMaxRows);
    EXPECT_EQ(full.last().value(0), "H5");
    const QList<QStringList> rest = sheet(next);
    ASSERT_EQ(rest.size(), 4);
    EXPECT_EQ(rest[0],
              QStringList({"H6", "Name", "20261216", "1.00", "2.00", "3.00", "4.00", "5"}));
    EXPECT_TRUE(logText().contains("excel: workbook " + history.toLower() +
                                   " is full, rows go on in " + next.toLower()));

    // Another writer still naming the full workbook follows the run to the next one.
    ewriter other;
    other.setRun(&run);
    other.filename(history);
    other.HName("Name");
    other.raw("LATE,20261230,1,1,1,1,1\r\n");
    other.go();
    waitIdle({&other});
    EXPECT_EQ(other.filename(), next);
    EXPECT_EQ(sheet(next).size(), 5);
    EXPECT_TRUE(dialogs().shown().empty());
}

}  // namespace

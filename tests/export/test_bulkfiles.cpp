/*
 * Tests the bulk export files a run writes. There are fixed files in the export folder
 * (`ami1.txt`, `ami2.txt`, `adv.txt`) and numbered per-run files in per-target folders.
 * Single-line functions build each writer's lines from a `BulkQuote`. `appendBulkQuotes` writes
 * whole batches of quotes, and `appendBulkDays` writes days given as one text plus `BulkSpan`
 * offsets. Several tests check that both routes write exactly the bytes the single-line functions
 * give. Files are opened by `startBulkFiles` and held as numbered handles in the `RunState`, keyed
 * by family and file kind. They must be closed with `closeBulkFiles` before their bytes are read,
 * and scripted dialog answers drive the abort paths.
 */
#include <QFile>
#include <random>

#include "data/errorlog.h"
#include "data/symbols.h"
#include "export/bulkfiles.h"
#include "exportenv.h"
#include "platform/textfile.h"

using namespace xport;
using data::g;

namespace {

class BulkFiles : public ExportEnv {
  protected:
    // Field order is symbol, name, date, open, high, low, close, volume, time, as the expected
    // lines below show.
    static BulkQuote abn() {
        return {"ABN.AS", "ABN AMRO", "20120827", "12.1", "12.5",
                "12.05",  "12.3",     "1234567",  "17:35"};
    }
    // Any content is enough for a numbered name to count as taken.
    void touch(const QString& path) { put(path, "old"); }
    // Open handles and the `stopDownload` flag live here, so steps within a test share them.
    data::RunState run;  // the run the files serve
    // Adds a day to a text as the history decoders leave it: "symbol,date,o,h,l,c,v" and CR LF,
    // with the span of its six fields.
    static void addDay(const QString& symbol, const QStringList& fields, QString* text,
                       std::vector<BulkSpan>* spans) {
        *text += symbol + ',';
        // `starts[0..5]` are the offsets of the six fields and `starts[6]` is the offset just past
        // the last one, before CR LF. For example, on an empty text with symbol "AB.C" the first
        // field starts at 5; if it has 8 characters, the second starts at 14.
        qint32 starts[7];
        for (int k = 0; k < 6; ++k) {
            starts[k] = static_cast<qint32>(text->size());
            *text += fields[k] + (k < 5 ? QStringLiteral(",") : QString());
        }
        starts[6] = static_cast<qint32>(text->size());
        *text += QStringLiteral("\r\n");
        spans->push_back(
            {starts[0], starts[1], starts[2], starts[3], starts[4], starts[5], starts[6]});
    }
};

// Each case gives the target, whether it is a history file, the number, and the full expected
// path. Only the prn copy takes its extension from the settings.
TEST_F(BulkFiles, NumberedNames) {
    data::editSettings([&](data::Settings& s) { s.prnExtension = "TXT"; });
    const struct {
        NumberedFile file;
        bool history;
        int n;
        QString name;
    } cases[] = {
        {NumberedFile::Vision2000, false, 1, folder("vision") + "quotes20410315-1.vsn"},
        {NumberedFile::Vision2000, true, 2, folder("vision") + "history-2.vsn"},
        {NumberedFile::Vikingen, false, 1, folder("vikingen") + "C0315-1.txt"},
        {NumberedFile::Vikingen, true, 1, folder("vikingen") + "H-1.txt"},
        {NumberedFile::PrnCopy, false, 12, folder("prn") + "Quotes20410315-12.TXT"},
        {NumberedFile::PrnCopy, true, 2, folder("prn") + "History-2.TXT"},
        {NumberedFile::EasyChartsCopy, false, 1, folder("ezy") + "EZYQuotes20410315-1.PRN"},
        {NumberedFile::EasyChartsCopy, true, 1, folder("ezy") + "EZYHistory-1.PRN"},
        {NumberedFile::Excel, false, 5000, folder("excel") + "quotes20410315-5000.xls"},
        {NumberedFile::Excel, true, 1, folder("excel") + "history-1.xls"},
    };
    for (const auto& c : cases) EXPECT_EQ(numberedFileName(c.file, c.history, c.n), c.name);
    data::editSettings([&](data::Settings& s) {
        s.prnExtension = "/../x";  // a typed extension cannot carry the file elsewhere
    });
    // The extension setting's slashes and dots do not reach the folder part: the file stays in the
    // prn folder, with "x" as its extension.
    EXPECT_EQ(numberedFileName(NumberedFile::PrnCopy, true, 1), folder("prn") + "History-1.x");
}

TEST_F(BulkFiles, TheFirstFreeNumberIsTakenAndNoFileIsEverOverwritten) {
    // Files 1 and 3 exist, so the search returns the gap at 2 rather than the next number after
    // the highest.
    touch(folder("vision") + "quotes20410315-1.vsn");
    touch(folder("vision") + "quotes20410315-3.vsn");
    EXPECT_EQ(newNumberedFileName(run, NumberedFile::Vision2000, false),
              folder("vision") + "quotes20410315-2.vsn");
    // All numbers below the limit are taken, so the last free name is number 5000. `newVisionFile`
    // creates it at once with its header line.
    for (int n = 1; n < kNumberedFileLimit; ++n)
        touch(numberedFileName(NumberedFile::Vision2000, false, n));
    EXPECT_EQ(newVisionFile(run, false), folder("vision") + "quotes20410315-5000.vsn");
    EXPECT_EQ(bytes(folder("vision") + "quotes20410315-5000.vsn"), "0|8|precq\r\n");
    EXPECT_FALSE(run.stopDownload);

    // All 5000 taken: the run is refused and file 5000 keeps what it holds.
    put(folder("vision") + "quotes20410315-5000.vsn", "earlier run");
    // With no free number left, the result is empty, the download is stopped, and one dialog names
    // the first and last name of the range.
    EXPECT_EQ(newVisionFile(run, false), QString());
    EXPECT_EQ(bytes(folder("vision") + "quotes20410315-5000.vsn"), "earlier run");
    EXPECT_TRUE(run.stopDownload);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(
        dialogs().shown()[0].text,
        "All 5000 file names " + folder("vision") + "quotes20410315-1.vsn to " + folder("vision") +
            "quotes20410315-5000.vsn are taken. Please move or delete old files and start again.");
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
}

TEST_F(BulkFiles, TheRunFilesAreCreatedWithTheirHeaders) {
    data::editSettings([&](data::Settings& s) {
        s.amiGroupId = "4";
        // The surrounding blanks are trimmed, giving "$MARKET 7" in the preamble.
        s.amiMarketId = " 7 ";
    });
    ASSERT_TRUE(startBulkFiles(run, BulkWriter::CurrentQuotes));
    EXPECT_EQ(bytes(path("ami1.txt")),
              "<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\r\n");
    EXPECT_EQ(bytes(path("adv.txt")), "");
    EXPECT_EQ(bytes(path("ami2.txt")),
              "$FORMAT Ticker,FullName,Close,Date_MDY,Skip,Skip,Open,High,Low,Volume\r\n"
              "$SKIPLINES 0\r\n"
              "$SEPARATOR ,\r\n"
              "$DEBUG 1\r\n"
              "$CONT 1\r\n"
              "$CONT 1\r\n"
              "$GROUP 4\r\n"
              "$MARKET 7\r\n"
              "$BREAKONERR 0\r\n"
              "$STRICT 1\r\n"
              "$VOLFACTOR 0.01\r\n"
              "$AUTOADD 1\r\n"
              "<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\r\n");
    // A package import rewrites `ami2.txt` with the header line alone and no preamble.
    ASSERT_TRUE(startBulkFiles(run, BulkWriter::PackageImport));
    EXPECT_EQ(bytes(path("ami2.txt")),
              "<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\r\n");
    // The history Vikingen file starts with its "%I2" line and takes the first free number, 1.
    EXPECT_EQ(bytes(newVikingenFile(run, true)), "%I2\r\n");
    EXPECT_EQ(filesIn("vikingen"), QStringList{"H-1.txt"});
}

TEST_F(BulkFiles, AdvPricesGetExactlyFourDecimals) {
    BulkQuote q = abn();
    q.open = "12";        // no point: one comes with four zeros
    q.high = "12.34567";  // cut, not rounded
    q.low = "12.";        // a bare point stays as it is
    q.close = "1,5";      // a decimal comma is read as a point first
    // The adv symbol drops its point ("ABN.AS" gives "ABNAS"), and a history line keeps the full
    // eight-digit date.
    EXPECT_EQ(advLine(BulkWriter::History, q), "ABNAS,20120827,12.0000,12.3456,12.,1.5000,1234567");
    // Surrounding quotes are removed before the decimals are padded, so "\"7.25\"" becomes
    // "7.2500".
    q.open = "\"7.25\"";
    q.high = "0.1299";
    EXPECT_EQ(advLine(BulkWriter::History, q), "ABNAS,20120827,7.2500,0.1299,12.,1.5000,1234567");
}

TEST_F(BulkFiles, LinesOfEachWriter) {
    const BulkQuote q = abn();
    using W = BulkWriter;
    // The ami1 line keeps the symbol and prices exactly as given.
    EXPECT_EQ(ami1Line(W::CurrentQuotes, q), "ABN.AS,20120827,12.1,12.5,12.05,12.3,1234567");
    // For current quotes the adv line has a six-digit date and every price padded or cut to four
    // decimals; a package import keeps the six-digit date but writes the prices as given.
    EXPECT_EQ(advLine(W::CurrentQuotes, q), "ABNAS,120827,12.1000,12.5000,12.0500,12.3000,1234567");
    EXPECT_EQ(advLine(W::History, q), "ABNAS,20120827,12.1000,12.5000,12.0500,12.3000,1234567");
    EXPECT_EQ(advLine(W::PackageImport, q), "ABNAS,120827,12.1,12.5,12.05,12.3,1234567");
    // The fifth ami2 column holds the time for current quotes, stays empty for history and holds
    // "0.00" for a package import.
    EXPECT_EQ(ami2Line(W::CurrentQuotes, q),
              "\"ABN.AS\",\"ABN AMRO\",12.3,\"08/27/2012\",\"17:35\",0.00,12.1,12.5,12.05,1234567");
    EXPECT_EQ(ami2Line(W::History, q),
              "\"ABN.AS\",\"ABN AMRO\",12.3,\"08/27/2012\",\"\",0.00,12.1,12.5,12.05,1234567");
    BulkQuote package = q;
    package.name.clear();
    EXPECT_EQ(ami2Line(W::PackageImport, package),
              "\"ABN.AS\",\"\",12.3,\"08/27/2012\",\"0.00\",0.00,12.1,12.5,12.05,1234567");
    EXPECT_EQ(vision2000Line(q), "7|VKAS|ABN.AS|ABN AMRO||20120827|12.1|12.5|12.05|12.3|1234567");
    EXPECT_EQ(
        vikingenRecord(W::CurrentQuotes, q),
        (QStringList{"+ABN_AS,ABN AMRO", "#20120827", "ABN_AS,12.5,12.05,12.3,1234567,,12.1"}));

    data::editSettings([&](data::Settings& s) {
        s.prnOpenInterest = "1";  // ",0" for every ami1 line, and the ami2 lines but a history's
    });
    EXPECT_EQ(ami1Line(W::History, q), "ABN.AS,20120827,12.1,12.5,12.05,12.3,1234567,0");
    EXPECT_TRUE(ami2Line(W::CurrentQuotes, q).endsWith("1234567,0"));
    EXPECT_TRUE(ami2Line(W::PackageImport, q).endsWith("1234567,0"));
    EXPECT_TRUE(ami2Line(W::History, q).endsWith("12.05,1234567"));
}

// Symbols become eleven characters in every writer. Current quotes and package imports drop the
// leading blank, while a history keeps it inside the eleven. Names are cut to thirty characters,
// with the comma turned into a blank, except in a package import, which keeps the whole name.
TEST_F(BulkFiles, VikingenSymbolsAndNames) {
    BulkQuote q = abn();
    q.symbol = " ABCDEFGHIJKL.AS";
    q.name = "A name of forty characters, more or less";
    EXPECT_EQ(vikingenRecord(BulkWriter::CurrentQuotes, q)[0],
              "+ABCDEFGHIJK,A name of forty characters  mo");
    EXPECT_EQ(vikingenRecord(BulkWriter::History, q)[0],
              "+ ABCDEFGHIJ,A name of forty characters  mo");
    EXPECT_EQ(vikingenRecord(BulkWriter::PackageImport, q)[0],
              "+ABCDEFGHIJK,A name of forty characters  more or less");
}

TEST_F(BulkFiles, FieldsCannotBreakALineOrInjectADirective) {
    BulkQuote q = abn();
    q.symbol = "$EVIL,\"X\r\n$GROUP 9";
    q.name = "Bad \"Co\", Inc|X\r\n$AUTOADD 0";
    // Every writer is checked: no line of any format may contain CR or LF, and no ami or adv line
    // may begin with '$'.
    for (BulkWriter w :
         {BulkWriter::CurrentQuotes, BulkWriter::History, BulkWriter::PackageImport}) {
        const QStringList amiBroker = {ami1Line(w, q), advLine(w, q), ami2Line(w, q)};
        for (const QString& line :
             amiBroker + vikingenRecord(w, q) + QStringList{vision2000Line(q)})
            EXPECT_FALSE(line.contains('\r') || line.contains('\n')) << line.toStdString();
        for (const QString& line : amiBroker)
            EXPECT_FALSE(line.startsWith('$')) << line.toStdString();
    }
    // The ami1 symbol loses its leading '$', the comma, the quote and the CR LF; the '$' inside it
    // stays.
    EXPECT_EQ(ami1Line(BulkWriter::History, q),
              "EVILX$GROUP 9,20120827,12.1,12.5,12.05,12.3,1234567");
    // Inside the quoted ami2 fields the leading '$' is kept. Quotes are removed, and the comma, CR
    // and LF each become a blank.
    EXPECT_EQ(ami2Line(BulkWriter::History, q),
              "\"$EVILX$GROUP 9\",\"Bad Co  Inc|X  $AUTOADD 0\",12.3,\"08/27/2012\",\"\",0.00,"
              "12.1,12.5,12.05,1234567");
    // The Vision line keeps the comma in the symbol. In the name, the '|' (its separator) and the
    // CR and LF become blanks.
    EXPECT_EQ(
        vision2000Line(q),
        "7|VKUS|$EVIL,X$GROUP 9|Bad Co, Inc X  $AUTOADD 0||20120827|12.1|12.5|12.05|12.3|1234567");
    // The Vikingen data line carries the same cleaned symbol cut to eleven characters.
    EXPECT_EQ(vikingenRecord(BulkWriter::History, q)[2],
              "$EVILX$GROU,12.5,12.05,12.3,1234567,,12.1");
}

TEST_F(BulkFiles, EachWriterFillsTheFilesItsExportsNeed) {
    data::editSettings([&](data::Settings& s) {
        s.useEasyCharts = true;
        s.useVision = true;
    });
    BulkQuote zero = abn();
    // A close of 0 still gets an ami1 line, but no adv line for current quotes.
    zero.close = "0";
    // No Vikingen file is given, so that export is skipped for this batch.
    const RunFiles files{newVisionFile(run, false), QString()};
    ASSERT_TRUE(startBulkFiles(run, BulkWriter::CurrentQuotes));
    ASSERT_TRUE(appendBulkQuotes(run, BulkWriter::CurrentQuotes, {abn(), zero}, files));
    // Open until the run closes them; the historical family is not this run's.
    EXPECT_NE(bulkFile(run, BulkFamily::CurrentQuotes, BulkFile::Ami1).number, 0);
    EXPECT_NE(bulkFile(run, BulkFamily::CurrentQuotes, BulkFile::Vision).number, 0);
    EXPECT_EQ(bulkFile(run, BulkFamily::History, BulkFile::Ami1).number, 0);
    closeBulkFiles(run, BulkFamily::CurrentQuotes);
    EXPECT_EQ(bulkFile(run, BulkFamily::CurrentQuotes, BulkFile::Ami1).number, 0);
    EXPECT_EQ(bulkFile(run, BulkFamily::CurrentQuotes, BulkFile::Vision).number, 0);
    EXPECT_EQ(bytes(path("ami1.txt")),
              "<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\r\n"
              "ABN.AS,20120827,12.1,12.5,12.05,12.3,1234567\r\n"
              "ABN.AS,20120827,12.1,12.5,12.05,0,1234567\r\n");
    EXPECT_EQ(bytes(path("adv.txt")), "ABNAS,120827,12.1000,12.5000,12.0500,12.3000,1234567\r\n");
    // Fifteen lines: the twelve preamble lines, the header and the two quotes.
    EXPECT_EQ(platform::splitLines(QString::fromLatin1(bytes(path("ami2.txt")))).size(), 15);
    // The header plus one line per quote; the zero close is written here too.
    EXPECT_EQ(platform::splitLines(QString::fromLatin1(bytes(files.vision))).size(), 3);

    // A historical run with only EasyCharts on fills "adv.txt" alone; the package import
    // writes the adv line of a zero close.
    ASSERT_TRUE(startBulkFiles(run, BulkWriter::History));
    ASSERT_TRUE(appendBulkQuotes(run, BulkWriter::History, {abn()}, {}));
    closeBulkFiles(run, BulkFamily::History);
    // With prn off, a history run leaves `ami1.txt` holding only the header written by
    // `startBulkFiles`.
    EXPECT_EQ(bytes(path("ami1.txt")),
              "<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\r\n");
    EXPECT_EQ(bytes(path("adv.txt")), "ABNAS,20120827,12.1000,12.5000,12.0500,12.3000,1234567\r\n");
    ASSERT_TRUE(startBulkFiles(run, BulkWriter::PackageImport));
    ASSERT_TRUE(appendBulkQuotes(run, BulkWriter::PackageImport, {zero}, {}));
    // The package import's files belong to the current-quote family, so closing that family closes
    // them.
    closeBulkFiles(run, BulkFamily::CurrentQuotes);
    EXPECT_EQ(bytes(path("adv.txt")), "ABNAS,120827,12.1,12.5,12.05,0,1234567\r\n");
}

TEST_F(BulkFiles, AbortClosesTheFilesAndALaterWriteOpensThemAgain) {
    ASSERT_TRUE(startBulkFiles(run, BulkWriter::History));
    ASSERT_TRUE(
        appendBulkLines(run, BulkFamily::History, BulkFile::Ami1, path("ami1.txt"), {"first"}));
    // The run's Vikingen folder has gone: the dialog answers Abort.
    dialogs().answer(platform::Answer::Abort);
    // The Vikingen append fails on the missing folder. Abort closes every file of the run,
    // including the open `ami1.txt`.
    EXPECT_FALSE(appendBulkLines(run, BulkFamily::History, BulkFile::Vikingen,
                                 folder("gone") + "H-1.txt", {"+X"}));
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::AbortRetryIgnore);
    EXPECT_FALSE(bulkFile(run, BulkFamily::History, BulkFile::Ami1).isOpenAs(path("ami1.txt")));
    EXPECT_FALSE(platform::OpenFiles::isOpen(1));

    // A later append reopens `ami1.txt` and adds to what it held, so "first" survives the abort.
    ASSERT_TRUE(
        appendBulkLines(run, BulkFamily::History, BulkFile::Ami1, path("ami1.txt"), {"second"}));
    EXPECT_EQ(dialogs().shown().size(), 1u);  // no second dialog
    closeBulkFiles(run, BulkFamily::History);
    EXPECT_EQ(bytes(path("ami1.txt")),
              "<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\r\nfirst\r\nsecond\r\n");
}

TEST_F(BulkFiles, AStaleNumberNeverWritesIntoAnotherFile) {
    const QString other = path("other.txt");
    const int otherNo = platform::OpenFiles::open(other, platform::OpenFiles::Mode::Output);
    ASSERT_NE(otherNo, 0);
    // Left behind by files closed elsewhere: the number names another file by now.
    bulkFile(run, BulkFamily::CurrentQuotes, BulkFile::Ami1) = {otherNo, path("ami1.txt")};
    // The append sees that the stored number is not open as `ami1.txt` and opens the file anew, so
    // `other.txt` stays empty.
    ASSERT_TRUE(appendBulkLines(run, BulkFamily::CurrentQuotes, BulkFile::Ami1, path("ami1.txt"),
                                {"line"}));
    EXPECT_NE(bulkFile(run, BulkFamily::CurrentQuotes, BulkFile::Ami1).number, otherNo);
    EXPECT_TRUE(platform::OpenFiles::close(otherNo).ok());
    closeBulkFiles(run, BulkFamily::CurrentQuotes);
    EXPECT_EQ(bytes(other), "");
    EXPECT_EQ(bytes(path("ami1.txt")), "line\r\n");
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(BulkFiles, TheCopiesGetNumberedNamesAfterEveryFileIsClosed) {
    ASSERT_TRUE(startBulkFiles(run, BulkWriter::CurrentQuotes));
    ASSERT_TRUE(
        appendBulkLines(run, BulkFamily::CurrentQuotes, BulkFile::Ami1, path("ami1.txt"), {"a"}));
    // The export copy is made only after the run's files are closed, so the copy holds every line
    // written so far.
    saveBulkExportFile(run, false, false);
    EXPECT_FALSE(
        bulkFile(run, BulkFamily::CurrentQuotes, BulkFile::Ami1).isOpenAs(path("ami1.txt")));
    // Each call takes the next free number instead of overwriting, giving -1 and -2 with identical
    // contents.
    saveBulkExportFile(run, false, false);
    // With both flags set, an empty numbered copy appears in the ezy folder.
    saveBulkExportFile(run, true, true);
    EXPECT_EQ(filesIn("prn"), (QStringList{"Quotes20410315-1.PRN", "Quotes20410315-2.PRN"}));
    const QByteArray ami1 = "<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\r\na\r\n";
    EXPECT_EQ(bytes(folder("prn") + "Quotes20410315-1.PRN"), ami1);
    EXPECT_EQ(bytes(folder("prn") + "Quotes20410315-2.PRN"), ami1);
    EXPECT_EQ(filesIn("ezy"), QStringList{"EZYHistory-1.PRN"});
    EXPECT_EQ(bytes(folder("ezy") + "EZYHistory-1.PRN"), "");
    EXPECT_TRUE(dialogs().shown().empty());
}

}  // namespace

// Days that lie in one text, as the history decoders leave them, give the lines their quotes
// give: plain days, which take the short way, and odd ones (a decimal comma, a value too long,
// characters beyond ASCII, a close of 0, a second point), mixed with random ones.
TEST_F(BulkFiles, DaysFromATextGiveTheLinesOfTheirQuotes) {
    data::editSettings([&](data::Settings& s) {
        s.usePrn = true;
        s.useEasyCharts = true;
        s.useVision = true;
        s.useVikingen = true;
    });
    QStringList days = {
        "20120827,12.1,12.5,12.05,12.3,1234567",
        "20120828,12,12.5,11.5,0,0",
        "20120829,1.2.3,4.5,6,7.89012,100",
        "20120830,12,5,12.05,0.0.5,1",
        "20120831,12.10000,12.5,12.05,12.3,1234",
        "20120901,1\xc3\xa9,2,3,4,5",
        "2012090,1,2,3,4,5",
        "20120903,1;2,3,4,5,6",
        "20120904,123456789012345678901,2,3,4,5",
        "20120905,.,,3,,",
    };
    // A fixed seed makes any failing day reproducible.
    std::mt19937 random(7);
    const QString alphabet = QString::fromUtf8("0123456789012345678901234567890....|\"$ \xc3\xa9");
    for (int i = 0; i < 400; ++i) {
        QString day = QString::number(20000101 + i);
        for (int f = 0; f < 5; ++f) {
            day += ',';
            const int length = static_cast<int>(random() % 9);
            for (int c = 0; c < length; ++c)
                day += alphabet[static_cast<int>(random() % (random() % 8 ? 14 : alphabet.size()))];
        }
        days << day;
    }
    QString text;
    std::vector<BulkSpan> spans;
    std::vector<BulkQuote> quotes;
    for (const QString& day : days) {
        const QStringList f = day.split(',');
        addDay("AB.C", f, &text, &spans);
        // The same fields as the text's days, with an empty time, so both routes start from equal
        // data.
        quotes.push_back({"AB.C", "A\xc3\xa9 \"B\"", f[0], f[1], f[2], f[3], f[4], f[5], {}});
    }
    for (BulkWriter writer :
         {BulkWriter::History, BulkWriter::CurrentQuotes, BulkWriter::PackageImport}) {
        const bool history = writer == BulkWriter::History;
        QList<QByteArray> written[2];
        // Way 0 writes the quotes and way 1 writes the days, each into fresh numbered Vision and
        // Vikingen files.
        for (int way = 0; way < 2; ++way) {
            const RunFiles files{newVisionFile(run, history), newVikingenFile(run, history)};
            ASSERT_TRUE(startBulkFiles(run, writer));
            ASSERT_TRUE(way == 0 ? appendBulkQuotes(run, writer, quotes, files)
                                 : appendBulkDays(run, writer, "AB.C", "A\xc3\xa9 \"B\"", text,
                                                  spans.data(), spans.size(), files));
            closeBulkFiles(run, familyOf(writer));
            for (const QString& p : {path("ami1.txt"), path("ami2.txt"), path("adv.txt"),
                                     files.vision, files.vikingen})
                written[way] << bytes(p);
        }
        // The five files must match byte for byte between the two ways.
        EXPECT_EQ(written[0], written[1]);
        // `ami1.txt` is the first file read, and more than 100 lines shows the days were actually
        // written.
        EXPECT_GT(written[0][0].count('\n'), 100);
    }
}

// The history's EasyCharts line cuts each plain price as data::priceText4 does, wherever its
// point lies in the day: values of every length, with no, one or two points, after short and
// after long values (a close of a day with long prices lies past its 64th character).
TEST_F(BulkFiles, AHistorysEasyChartsPricesAreCutWhereverTheirPointLies) {
    data::editSettings([&](data::Settings& s) { s.useEasyCharts = true; });
    QStringList values;
    for (int length = 1; length <= 20; ++length) {
        // For each length 1 to 20: the all-'7' value, then every copy with one '7' replaced by a
        // point.
        const QString digits = QString(length, QLatin1Char('7'));
        values << digits;
        for (int point = 0; point < length; ++point)
            values << QString(digits).replace(point, 1, QLatin1Char('.'));
    }
    values << "1.2.3"
           << "12345678901.23456789"
           << "1.";
    QString text;
    std::vector<BulkSpan> spans;
    QByteArray expected;
    const QString fillers[] = {"3", "98765432109876543.21"};
    for (const QString& value : values) {
        for (int slot = 0; slot < 8; ++slot) {
            // A long volume, then a short one: the line's end moves against the 64th character.
            QStringList f = {
                "20120827", fillers[slot % 2], fillers[(slot / 2) % 2],
                fillers[0], fillers[1],        slot < 4 ? "12345678901234567890" : "5"};
            // `slot % 4` chooses which price, open to close, takes the value; the other prices
            // come from the fillers.
            f[1 + slot % 4] = value;
            if (slot % 4 == 3 && !value.contains('7')) continue;  // a zero close has no line
            addDay("ABC", f, &text, &spans);
            QString line = "ABC," + f[0];
            // The expected line cuts each price with `data::priceText4` and keeps the volume as
            // given.
            for (int k = 1; k <= 4; ++k) line += ',' + data::priceText4(f[k]);
            expected += (line + ',' + f[5] + "\r\n").toLatin1();
        }
    }
    ASSERT_TRUE(startBulkFiles(run, BulkWriter::History));
    // No Vision or Vikingen file is given, so only `adv.txt` gets lines.
    ASSERT_TRUE(appendBulkDays(run, BulkWriter::History, "ABC", "ABC Corp", text, spans.data(),
                               spans.size(), {}));
    closeBulkFiles(run, BulkFamily::History);
    EXPECT_EQ(bytes(path("adv.txt")), expected);
}

// A current-quote batch has a new symbol on every row, and each row's fields are made in the room
// of the row before: a long symbol or name followed by a short one, odd characters followed by
// plain ones and back, must leave nothing of the row before in a line.
TEST_F(BulkFiles, EveryRowOfABatchGetsTheLinesOfItsOwnSymbol) {
    data::editSettings([&](data::Settings& s) {
        s.usePrn = true;
        s.useEasyCharts = true;
        s.useVision = true;
        s.useVikingen = true;
    });
    // Long, odd and empty symbols and names alternate, so a short row follows a long one and plain
    // text follows odd text.
    const std::pair<const char*, const char*> symbols[] = {
        {"ABCDEFGHIJKLMNOP.AS", "A long name of more than thirty characters"},
        {"X", "Y"},
        {"$EVIL,\"X\r\n", "Bad \"Co\", Inc|X\r\n"},
        {"S.PA", "Soci\xc3\xa9t\xc3\xa9"},
        {"+#%V.B", ""},
        {" T.AS ", " Blank ends "},
        {"^DJI", "Dow|Jones"},
        {"", "no symbol"},
        {"\xc3\xa9.DE", "plain"},
        {"Z.DE", "plain"},
    };
    std::vector<BulkQuote> quotes;
    for (const auto& [symbol, name] : symbols) {
        BulkQuote q = abn();
        q.symbol = QString::fromUtf8(symbol);
        q.name = QString::fromUtf8(name);
        quotes.push_back(q);
    }
    const RunFiles files{newVisionFile(run, false), newVikingenFile(run, false)};
    ASSERT_TRUE(startBulkFiles(run, BulkWriter::CurrentQuotes));
    ASSERT_TRUE(appendBulkQuotes(run, BulkWriter::CurrentQuotes, quotes, files));
    closeBulkFiles(run, BulkFamily::CurrentQuotes);

    // The expected files are rebuilt from the header functions and the single-line functions, in
    // the order of the batch.
    QStringList ami1{bulkHeaderLine()}, adv, ami2 = amiBrokerPreamble(), vision{visionHeaderLine()},
                                             vikingen{vikingenHeaderLine()};
    for (const BulkQuote& q : quotes) {
        ami1 << ami1Line(BulkWriter::CurrentQuotes, q);
        adv << advLine(BulkWriter::CurrentQuotes, q);
        ami2 << ami2Line(BulkWriter::CurrentQuotes, q);
        vision << vision2000Line(q);
        vikingen << vikingenRecord(BulkWriter::CurrentQuotes, q);
    }
    const auto lines = [](const QStringList& l) {
        // The files hold their lines as Cp1252 bytes, each ending in CR LF.
        return platform::toCp1252(l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    };
    EXPECT_EQ(bytes(path("ami1.txt")), lines(ami1));
    EXPECT_EQ(bytes(path("adv.txt")), lines(adv));
    EXPECT_EQ(bytes(path("ami2.txt")), lines(ami2));
    EXPECT_EQ(bytes(files.vision), lines(vision));
    EXPECT_EQ(bytes(files.vikingen), lines(vikingen));
}

// The lines made once for a writer's blocks are appendBulkQuotes' lines, and each file gets them
// only when its block asks: a file whose block never comes keeps what it had.
TEST_F(BulkFiles, LinesMadeForTheBlocksGoOutOnlyWhenAskedFor) {
    data::editSettings([&](data::Settings& s) {
        s.usePrn = true;
        s.useEasyCharts = true;
        s.useVision = true;
        s.useVikingen = true;
    });
    BulkQuote other = abn();
    other.symbol = "KPN.AS";
    other.close = "0";  // no adv line
    const std::vector<BulkQuote> quotes = {abn(), other};
    const auto all = [&](const RunFiles& files) {
        QList<QByteArray> out;
        for (const QString& p :
             {path("ami1.txt"), path("adv.txt"), path("ami2.txt"), files.vision, files.vikingen})
            out << bytes(p);
        return out;
    };

    const RunFiles once{newVisionFile(run, false), newVikingenFile(run, false)};
    ASSERT_TRUE(startBulkFiles(run, BulkWriter::CurrentQuotes));
    ASSERT_TRUE(appendBulkQuotes(run, BulkWriter::CurrentQuotes, quotes, once));
    closeBulkFiles(run, BulkFamily::CurrentQuotes);
    // The bytes a single `appendBulkQuotes` writes are the reference for the block-by-block
    // writes.
    const QList<QByteArray> expected = all(once);

    const RunFiles files{newVisionFile(run, false), newVikingenFile(run, false)};
    ASSERT_TRUE(startBulkFiles(run, BulkWriter::CurrentQuotes));
    const QList<QByteArray> before = all(files);
    {
        BulkQuoteLines lines(run, BulkWriter::CurrentQuotes, quotes, files);
        EXPECT_EQ(all(files), before);  // nothing written while they are made
        // With only `oneFile` asked for, the three fixed files reach the reference bytes, while
        // the Vision and Vikingen files keep their headers.
        ASSERT_TRUE(lines.write({/*oneFile=*/true, /*vision=*/false, /*vikingen=*/false}));
        closeBulkFiles(run, BulkFamily::CurrentQuotes);
        QList<QByteArray> now = all(files);
        EXPECT_EQ(now.mid(0, 3), expected.mid(0, 3));
        EXPECT_EQ(now.mid(3), before.mid(3));
        // Asking again with Vision added fills the Vision file. The fixed files match the
        // reference, so they were not written a second time.
        ASSERT_TRUE(lines.write({/*oneFile=*/true, /*vision=*/true, /*vikingen=*/false}));
        closeBulkFiles(run, BulkFamily::CurrentQuotes);
        now = all(files);
        EXPECT_EQ(now.mid(0, 4), expected.mid(0, 4));  // the bulk lines only once
        EXPECT_EQ(now[4], before[4]);
    }
    // The lines leave scope without the Vikingen block ever being asked for, so that file keeps
    // only its header.
    EXPECT_EQ(bytes(files.vikingen), before[4]);  // never asked for: dropped
}

TEST_F(BulkFiles, AHistorysLinesLeftByAnAbortNeverReachTheNextSymbolsFiles) {
    data::editSettings([&](data::Settings& s) {
        s.usePrn = true;
        s.useVikingen = true;
    });
    // Three days of a symbol as a decoder leaves them.
    const auto daysOf = [](const QString& symbol, QString* text, std::vector<BulkSpan>* spans) {
        for (int d = 1; d <= 3; ++d) {
            // `key` is the offset of the day's date field. For the first day of "AAA", key is 4
            // and the spans are 4, 13, 15, 17, 19, 21 and 22, each price being one digit followed
            // by a comma.
            const qint32 key = static_cast<qint32>(text->size()) + symbol.size() + 1;
            *text += symbol + QStringLiteral(",2012090%1,1,2,3,4,5\r\n").arg(d);
            spans->push_back({key, key + 9, key + 11, key + 13, key + 15, key + 17, key + 18});
        }
    };
    QString first, second;
    std::vector<BulkSpan> firstDays, secondDays;
    daysOf("AAA", &first, &firstDays);
    daysOf("BBB", &second, &secondDays);
    ASSERT_TRUE(startBulkFiles(run, BulkWriter::History));
    const RunFiles files{{}, newVikingenFile(run, true)};
    // The run's Vision folder has gone: Abort, before the Vikingen lines went out.
    data::editSettings([&](data::Settings& s) { s.useVision = true; });
    dialogs().answer(platform::Answer::Abort);
    // The Vision file's folder is missing, so Abort ends this symbol before its Vikingen lines are
    // written.
    EXPECT_FALSE(appendBulkDays(run, BulkWriter::History, "AAA", "A", first, firstDays.data(),
                                firstDays.size(),
                                {folder("gone") + "history-1.vsn", files.vikingen}));
    ASSERT_EQ(dialogs().shown().size(), 1u);

    ASSERT_TRUE(appendBulkDays(run, BulkWriter::History, "BBB", "B", second, secondDays.data(),
                               secondDays.size(), files));
    closeBulkFiles(run, BulkFamily::History);
    // The Vikingen file holds only "BBB" records, so nothing kept from the aborted symbol is
    // written with the next one.
    EXPECT_EQ(bytes(files.vikingen),
              "%I2\r\n+BBB,B\r\n#20120901\r\nBBB,2,3,4,5,,1\r\n"
              "+BBB,B\r\n#20120902\r\nBBB,2,3,4,5,,1\r\n"
              "+BBB,B\r\n#20120903\r\nBBB,2,3,4,5,,1\r\n");
    // The "AAA" lines reached `ami1.txt` before the abort and stay there, followed by "BBB"'s.
    EXPECT_EQ(bytes(path("ami1.txt")),
              "<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\r\n"
              "AAA,20120901,1,2,3,4,5\r\nAAA,20120902,1,2,3,4,5\r\nAAA,20120903,1,2,3,4,5\r\n"
              "BBB,20120901,1,2,3,4,5\r\nBBB,20120902,1,2,3,4,5\r\nBBB,20120903,1,2,3,4,5\r\n");
}

// Plain days (digits and points only) take the short way into the files, while a line asked for
// alone is put together the general way: both must give the same bytes for every writer, with
// dates of any length, a time or none, the open interest on, and symbols and names plain, odd or
// longer than a line's usual room.
TEST_F(BulkFiles, PlainDaysInTheFilesGiveTheLinesOfTheirQuotesAlone) {
    data::editSettings([&](data::Settings& s) {
        s.usePrn = true;
        s.useEasyCharts = true;
        s.useVision = true;
        s.useVikingen = true;
        s.prnOpenInterest = "1";
    });
    const std::pair<QString, QString> symbols[] = {
        {"ABN.AS", "ABN AMRO"},
        {QString(300, 'S') + ".AS", QString(300, 'n')},
        {"$X.\"Y\"", QString::fromUtf8("Soci\xc3\xa9t\xc3\xa9, \"Co\"|")},
    };
    const QString times[] = {"", "17:35", QString::fromUtf8("9\xc3\xa9,\"")};
    std::mt19937 random(11);
    // Draws a value of up to `longest` characters from digits and points only; it may be empty or
    // hold several points.
    const auto plain = [&](int longest) {
        QString v;
        const int length = static_cast<int>(random() % (longest + 1));
        for (int c = 0; c < length; ++c) v += QLatin1Char("0123456789012."[random() % 14]);
        return v;
    };
    std::vector<BulkQuote> quotes;
    for (int i = 0; i < 300; ++i) {
        const auto& [symbol, name] = symbols[(i / 20) % 3];
        // One quote in three gets a random plain date instead of a number, one in four a close of
        // "0.0", and times cycle through empty, plain and odd.
        quotes.push_back({symbol, name, i % 3 ? QString::number(20120801 + i) : plain(10), plain(8),
                          plain(8), plain(8), i % 4 ? plain(8) : QStringLiteral("0.0"), plain(20),
                          times[i % 3]});
    }
    for (BulkWriter writer :
         {BulkWriter::CurrentQuotes, BulkWriter::History, BulkWriter::PackageImport}) {
        std::vector<BulkQuote> batch = quotes;
        // Only current quotes keep a time; the other writers get it cleared before both routes
        // run.
        if (writer != BulkWriter::CurrentQuotes)
            for (BulkQuote& q : batch) q.time.clear();
        const bool history = writer == BulkWriter::History;
        const RunFiles files{newVisionFile(run, history), newVikingenFile(run, history)};
        ASSERT_TRUE(startBulkFiles(run, writer));
        ASSERT_TRUE(appendBulkQuotes(run, writer, batch, files));
        closeBulkFiles(run, familyOf(writer));

        // A package import's `ami2.txt` starts with the header line alone, as `startBulkFiles`
        // writes it.
        QStringList ami1{bulkHeaderLine()}, adv,
            ami2 = writer == BulkWriter::PackageImport ? QStringList{bulkHeaderLine()}
                                                       : amiBrokerPreamble(),
            vision{visionHeaderLine()}, vikingen{vikingenHeaderLine()};
        for (const BulkQuote& q : batch) {
            ami1 << ami1Line(writer, q);
            // `writesAdvLine` decides per quote, so zero closes drop out exactly as in the files.
            if (writesAdvLine(writer, q)) adv << advLine(writer, q);
            ami2 << ami2Line(writer, q);
            vision << vision2000Line(q);
            vikingen << vikingenRecord(writer, q);
        }
        const auto lines = [](const QStringList& l) {
            return platform::toCp1252(l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        };
        EXPECT_EQ(bytes(path("ami1.txt")), lines(ami1));
        EXPECT_EQ(bytes(path("adv.txt")), lines(adv));
        EXPECT_EQ(bytes(path("ami2.txt")), lines(ami2));
        EXPECT_EQ(bytes(files.vision), lines(vision));
        EXPECT_EQ(bytes(files.vikingen), lines(vikingen));
        // More than 100 adv lines shows the plain-day route was exercised, not just the zero-close
        // skips.
        EXPECT_GT(adv.size(), 100);
    }
}

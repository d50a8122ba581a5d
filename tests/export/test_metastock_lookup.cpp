/*
 * Tests the MetaStock symbol lookup: finding the folders that hold a symbol, correcting stored
 * names, placing new symbols, renaming symbols, reading the last date and handling folders that
 * another program holds. Every lookup builds a new classzoekmetastock on the shared runState.
 * runState's askStartFolder, chosenSymbolFolder, autoPlaceNewSymbols and stopDownload carry
 * choices from one lookup to the next. Each Lookup case runs with and without a MetaStockRun; with
 * a run, rows reach the table only in batches, so finalRows calls releaseFolders before reading
 * it. NameCorrection fails each write of a name correction in turn.
 */
#include "export/classzoekmetastock.h"
#include "metastockenv.h"

using namespace xport;

namespace {

// Each case runs with and without a run context: the lookup must behave the same.
class Lookup : public MetaStockEnv, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        MetaStockEnv::SetUp();
        // With the parameter false, run stays null and every lookup gets nullptr for its run
        // context.
        if (GetParam()) run = std::make_unique<MetaStockRun>();
    }
    void TearDown() override {
        // The run is dropped before the environment's own teardown, so it releases what it holds
        // first.
        run.reset();
        MetaStockEnv::TearDown();
    }
    // The folders found, as "~/a/;~/b/".
    std::string lookUp(const QString& symbol, const QString& name) {
        classzoekmetastock z(runState, run.get());
        z.ticker(symbol);
        z.tickername(name);
        z.go();
        // gevonden gives the folders found; rel turns them into root-relative text such as
        // "~/a/;~/b/", or empty text when nothing was found.
        return rel(z.gevonden());
    }
    // The run writes its rows in batches: the table as the next run sees it.
    std::string finalRows() {
        if (run) run->releaseFolders();
        return tableRows();
    }
    std::unique_ptr<MetaStockRun> run;
};

// %1 takes the full folder. The count of 3 matches the metastockFolderLimit of the placement case;
// the refusal case replaces it with 1.
const QString kFullMessage = QStringLiteral(
    "The folder: %1\r\nReached the maximum of 3 Symbols\r\n    Please select a new folder");

TEST_P(Lookup, ASymbolInTwoFoldersGivesBothInTableOrder) {
    const QString a = folder("a"), b = folder("b");
    addSecurity(a, "ABC", "Abc Holding");
    addSecurity(b, "ABC", "Abc Holding");
    rebuildTable();
    // The padded " ABC " still matches. Both folders come back in table order, and the last one,
    // b, becomes both the start folder and the chosen folder.
    EXPECT_EQ(lookUp(" ABC ", ""), "~/a/;~/b/");
    EXPECT_EQ(runState.askStartFolder, b);
    EXPECT_EQ(runState.chosenSymbolFolder, b);
    EXPECT_EQ(prompt->shown, 0);
}

TEST_P(Lookup, TheNameIsCorrectedOnlyWhenTheNewOneHoldsTheStoredOne) {
    struct Case {
        const char* stored;
        const char* download;
        bool keep;
        const char* expected;
        bool renames;
    } cases[] = {
        {"ABC", "ABC HOLDING", false, "ABC HOLDING", true},
        {"abc", "ABC Holding", false, "ABC Holding", true},  // letter case does not matter
        {"ABC HOLDING", "ABC", false, "ABC HOLDING", false},
        {"ABC", "ABC", false, "ABC", false},  // equal names: nothing to rename
        {"ABC", "ABC HOLDING", true, "ABC", false},
        {"ABC", "", false, "ABC", false},
    };
    // n gives each case a folder of its own, which is removed at the end of the iteration, so one
    // case never sees another's security.
    int n = 0;
    for (const Case& c : cases) {
        const QString f = folder(QString::number(++n));
        addSecurity(f, "SYM", c.stored, {20240102});
        rebuildTable();
        data::editSettings([&](data::Settings& s) { s.keepMetastockNames = c.keep; });
        // Removing the log makes the "name corrected" check see only this case's lookup.
        QFile::remove(data::logFilePath());
        // The cases show the rule. The name changes when the download name holds the stored one,
        // ignoring letter case, and differs from it, unless keep is set or the download name is
        // empty. For example, a stored "abc" with the download "ABC Holding" is renamed, while a
        // stored "ABC HOLDING" with the download "ABC" stays.
        EXPECT_EQ(lookUp("SYM", c.download), rel({f})) << c.download;
        EXPECT_EQ(nameOf(f, "SYM"), c.expected) << c.stored << " / " << c.download;
        EXPECT_EQ(logText().contains("name corrected"), c.renames) << c.stored;
        EXPECT_EQ(symbolsIn(f), "SYM");
        EXPECT_EQ(datesOf(f, "SYM"), std::vector<qint32>{20240102});
        QDir(f).removeRecursively();
    }
}

TEST_P(Lookup, ANewSymbolFillsThePlacementFolderThenTheUserIsAsked) {
    // A limit of 3, with two securities already in root, leaves exactly one place there.
    data::editSettings([&](data::Settings& s) { s.metastockFolderLimit = 3; });
    addSecurity(root, "A1", "A1");
    addSecurity(root, "A2", "A2");
    rebuildTable();
    // One place left: taken without asking.
    EXPECT_EQ(lookUp("NEW1", "New One"), "~/");
    EXPECT_EQ(nameOf(root, "NEW1"), "New One");
    EXPECT_EQ(prompt->shown, 0);
    // The same run finds it now instead of creating it again.
    EXPECT_EQ(lookUp("NEW1", "New One"), "~/");
    EXPECT_EQ(symbolsIn(root), "A1,A2,NEW1");

    // Full: the message once, then the prompt; its folder is the new placement folder.
    const QString sub = folder("sub");
    // Queues the folder that the next prompt returns.
    prompt->ok(QDir::cleanPath(sub));
    EXPECT_EQ(lookUp("NEW2", ""), "~/sub/");
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text, kFullMessage.arg(root));
    EXPECT_EQ(dialogs().shown()[0].icon, platform::Icon::Critical);
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
    // The prompt is asked with "symbol|name"; with no name given, the symbol fills both parts.
    EXPECT_EQ(prompt->asked, std::vector<QString>{"NEW2|NEW2"});  // no name: the symbol
    EXPECT_EQ(nameOf(sub, "NEW2"), "NEW2");
    // Once a folder has been picked, autoPlaceNewSymbols is on and askStartFolder moves to sub, so
    // NEW3 is placed there without a prompt.
    EXPECT_TRUE(runState.autoPlaceNewSymbols);
    EXPECT_EQ(runState.askStartFolder, sub);
    // Further new symbols go there without asking.
    const QString longName = QString(60, 'n');
    EXPECT_EQ(lookUp("NEW3", longName), "~/sub/");
    // Names are cut to 44 characters.
    EXPECT_EQ(nameOf(sub, "NEW3"), longName.left(44));
    EXPECT_EQ(prompt->shown, 1);
    EXPECT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(finalRows(), "A1|~/;A2|~/;NEW1|~/;NEW2|~/sub/;NEW3|~/sub/");
}

TEST_P(Lookup, ThePromptRefusesFoldersOutsideTheRootOrFullAndCancelAsksToStop) {
    data::editSettings([&](data::Settings& s) { s.metastockFolderLimit = 1; });
    addSecurity(root, "A1", "A1");
    const QString full = folder("full");
    addSecurity(full, "F1", "F1");
    rebuildTable();
    const QString outside = dir_.filePath("elsewhere");
    QDir().mkpath(outside);
    // Answers are used in order. The outside folder is refused, and so is the full folder, each
    // with a message. Each of the two cancels brings the stop question: "No" keeps the prompt
    // open, and "Yes" stops. The five dialog answers match the five messages listed below.
    prompt->ok(outside);
    prompt->ok(full);
    prompt->cancel();                        // "No": stays open
    prompt->cancel();                        // "Yes": stops the download
    dialogs().answer(platform::Answer::Ok);  // the full root
    dialogs().answer(platform::Answer::Ok);
    dialogs().answer(platform::Answer::Ok);
    dialogs().answer(platform::Answer::No);
    dialogs().answer(platform::Answer::Yes);
    EXPECT_EQ(lookUp("NEW", "New"), "");
    std::vector<QString> texts;
    for (const auto& m : dialogs().shown()) texts.push_back(m.text);
    EXPECT_EQ(texts, (std::vector<QString>{kFullMessage.arg(root).replace("3 Symbols", "1 Symbols"),
                                           "This is not a subfolder of " + root,
                                           kFullMessage.arg(full).replace("3 Symbols", "1 Symbols"),
                                           "Do you want to stop downloading",
                                           "Do you want to stop downloading"}));
    EXPECT_EQ(dialogs().shown()[3].buttons, platform::Buttons::YesNo);
    EXPECT_TRUE(runState.stopDownload);
    // A stopped download chooses no folder and leaves askStartFolder at root.
    EXPECT_TRUE(runState.chosenSymbolFolder.isEmpty());
    EXPECT_EQ(runState.askStartFolder, root);
    EXPECT_EQ(symbolsIn(full), "F1");
    // A stopped run looks nothing up.
    EXPECT_EQ(lookUp("A1", ""), "");
}

TEST_P(Lookup, NothingIsPlacedDuringTheWizardOrWithoutAPrompt) {
    data::g().easyConfigRunning = true;
    EXPECT_EQ(lookUp("NEW", "New"), "");
    EXPECT_EQ(symbolsIn(root), "");
    data::g().easyConfigRunning = false;

    // The shell has installed none: as if cancelled.
    platform::Scoped<FolderPrompt> none(folderPromptSeam(), platform::DefaultService{});
    // Turning automatic placement off forces the prompt path.
    runState.autoPlaceNewSymbols = false;
    EXPECT_EQ(lookUp("NEW", "New"), "");
    EXPECT_EQ(symbolsIn(root), "");
    EXPECT_FALSE(runState.stopDownload);
}

TEST_P(Lookup, ChangetickerRenamesTheSecurityAndTheTableFollows) {
    addSecurity(root, "OLD", "Old Name", {20240102, 20240103});
    addSecurity(root, "O'X", "Quote");
    rebuildTable();
    {
        classzoekmetastock z(runState, run.get());
        z.changeticker("OLD", "NEW");
        z.changeticker("MISSING", "NEW2");  // ignored
        // A symbol with an apostrophe is renamed as well, and its table row follows, as finalRows
        // shows below.
        z.changeticker("O'X", "O'Y");
    }
    EXPECT_EQ(symbolsIn(root), "NEW,O'Y");
    EXPECT_EQ(nameOf(root, "NEW"), "Old Name");
    EXPECT_EQ(datesOf(root, "NEW"), (std::vector<qint32>{20240102, 20240103}));
    // The new symbol is found, not created a second time.
    EXPECT_EQ(lookUp("NEW", ""), "~/");
    EXPECT_EQ(lookUp("O'Y", ""), "~/");
    EXPECT_EQ(symbolsIn(root), "NEW,O'Y");
    EXPECT_EQ(finalRows(), "NEW|~/;O'Y|~/");
}

TEST_P(Lookup, GoDateGivesTheEarliestLastDateOverTheFolders) {
    const QString a = folder("a"), b = folder("b");
    addSecurity(a, "ABC", "Abc", {20231229, 20240105});
    addSecurity(b, "ABC", "Abc", {20231228, 20240103});
    addSecurity(a, "EMPTY", "Empty");
    rebuildTable();
    classzoekmetastock z(runState, run.get());
    z.ticker("ABC");
    // The result is the earliest of the folders' last dates: a ends on 20240105 and b on 20240103,
    // which gives "20240103". A security without records, or a symbol no folder holds, gives empty
    // text.
    EXPECT_EQ(z.goDate(), "20240103");
    classzoekmetastock empty(runState, run.get()), missing(runState, run.get());
    empty.ticker("EMPTY");
    EXPECT_EQ(empty.goDate(), "");
    missing.ticker("NONE");
    EXPECT_EQ(missing.goDate(), "");
}

TEST_P(Lookup, AHeldFolderIsAskedAboutOkRepeatsCancelSkips) {
    addSecurity(root, "ABC", "Abc");
    rebuildTable();
    for (platform::Answer answer : {platform::Answer::Ok, platform::Answer::Cancel}) {
        // Each answer starts with a new run, so nothing held from the earlier round carries over.
        run.reset();
        if (GetParam()) run = std::make_unique<MetaStockRun>();
        hold(root);
        // OK after the other program let the folder go.
        platform::Scoped<ReactingDialogs> shown(platform::services().dialogs,
                                                [&](const platform::ShownMessage&) {
                                                    if (answer == platform::Answer::Ok) release();
                                                    return answer;
                                                });
        // The name correction needs the writer.
        EXPECT_EQ(lookUp("ABC", "Abc Holding"), "~/");
        ASSERT_EQ(shown->shown.size(), 1u);
        EXPECT_EQ(shown->shown[0].text,
                  "The Metastock Database is in use by another program, please close it");
        EXPECT_EQ(shown->shown[0].buttons, platform::Buttons::OkCancel);
        release();
        run.reset();
        EXPECT_EQ(nameOf(root, "ABC"), answer == platform::Answer::Ok ? "Abc Holding" : "Abc");
        EXPECT_EQ(symbolsIn(root), "ABC");
        // Renames the security back to "Abc", so the next round corrects the name again.
        ml::metaWriter w;  // the short name again
        ASSERT_TRUE(w.openFolder(root).ok());
        ASSERT_TRUE(w.renameSecurity("ABC", "Abc", "ABC").ok());
    }
}

INSTANTIATE_TEST_SUITE_P(RunContext, Lookup, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "InARun" : "Alone"; });

// A name correction that fails halfway never leaves the security under the temporary symbol:
// every point at which a write can fail is tried.
class NameCorrection : public MetaStockEnv {};

TEST_F(NameCorrection, AFailedSecondRenamePutsTheFirstBack) {
    // The writes of one correction, counted once.
    addSecurity(root, "SYM", "Short", {20240102});
    rebuildTable();
    // This budget is large enough that nothing is interrupted; stepsTaken then counts the writes
    // of one correction.
    ml::faults::interruptAfter(1000);
    {
        classzoekmetastock z(runState);
        z.ticker("SYM");
        z.tickername("Short And Long");
        z.go();
    }
    const int steps = ml::faults::stepsTaken();
    ml::faults::clearInterruption();
    ASSERT_GT(steps, 1);
    ASSERT_EQ(nameOf(root, "SYM"), "Short And Long");

    bool restored = false;
    // interruptAfter(k) lets k writes through and fails the one after them, so over all k every
    // write of the correction fails once.
    for (int k = 0; k < steps; ++k) {
        ml::metaWriter w;
        ASSERT_TRUE(w.openFolder(root).ok());
        // Puts the short name back before each round, so every round makes the full correction
        // again.
        ASSERT_TRUE(w.renameSecurity("SYM", "Short", "SYM").ok());
        (void)w.closeFolder();  // cannot fail
        // The error dialog comes up after the failed write; the disk is back by then.
        platform::Scoped<ReactingDialogs> reacting(platform::services().dialogs,
                                                   [](const platform::ShownMessage&) {
                                                       // Clearing the interruption inside the dialog lets
                                                       // the writes that put the symbol back succeed after
                                                       // the failure.
                                                       ml::faults::clearInterruption();
                                                       return platform::Answer::Ignore;
                                                   });
        ml::faults::interruptAfter(k);
        classzoekmetastock z(runState);
        z.ticker("SYM");
        z.tickername("Short And Long");
        z.go();
        ml::faults::clearInterruption();
        // Whichever write failed, the security ends under SYM and keeps its record.
        EXPECT_EQ(symbolsIn(root), "SYM") << "failing write " << k;
        EXPECT_EQ(datesOf(root, "SYM"), std::vector<qint32>{20240102}) << k;
        // At least one round must fail the second rename, which logs "name not changed: sym".
        restored = restored || logText().contains("name not changed: sym");
    }
    EXPECT_TRUE(restored);  // some failures hit the second rename
}

}  // namespace

/*
 * Lets the user pick the folder a new symbol goes into, and checks that choice before the dialog
 * may close. The prompt comes from a service seam. Until the shell installs a dialog, that seam
 * supplies a prompt that only logs and leaves no folder chosen. showFolderPrompt keeps a second
 * prompt from opening while one is showing. promptAccept refuses folders outside the configured
 * MetaStock root or already at the symbol limit, then adds the security and stores the folder in
 * the run state; promptCancel asks whether to stop downloading, and each answer tells the dialog
 * whether it stays or closes.
 */
#include "export/folderprompt.h"

#include <QDir>
#include <QFileInfo>

#include "data/errorlog.h"
#include "data/globals.h"
#include "metastock/metasteps.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/metalib.h"
#include "platform/services.h"

namespace xport {

namespace ml = platform::metalib;
using detail::ErrorRule;
using detail::metaStep;
using detail::StepResult;

namespace {

// Until the shell installs its dialog: no folder, as if the user had cancelled without stopping.
class NoPrompt : public FolderPrompt {
  public:
    void askFolder(data::RunState& run) override {
        data::writeLog(QStringLiteral("No folder prompt for ") + run.askSymbol);
        run.chosenSymbolFolder.clear();
    }
};

void critical(const QString& text) {
    platform::msgBox(text, platform::Buttons::Ok, platform::Icon::Critical, data::g().appTitle);
}

}  // namespace

platform::Seam<FolderPrompt>& folderPromptSeam() {
    return platform::services().seam<FolderPrompt>(
        []() -> std::unique_ptr<FolderPrompt> { return std::make_unique<NoPrompt>(); });
}

FolderPrompt& folderPrompt() { return folderPromptSeam().get(); }

bool showFolderPrompt(data::RunState& run) {
    FolderPrompt& prompt = folderPrompt();
    // Returns false without asking while a prompt is already showing, so at most one runs at a
    // time.
    if (prompt.showing_) return false;
    prompt.showing_ = true;
    // The destructor clears the flag, so it drops even when askFolder leaves by an exception.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{prompt.showing_};
    prompt.askFolder(run);
    return true;
}

bool isInMetaStockRoot(const QString& folder) {
    const QString root = data::settings().folderMetastock.trimmed();
    // An unset root places no folder under it, and neither does an empty folder.
    if (root.isEmpty() || folder.trimmed().isEmpty()) return false;
    const auto clean = [](const QString& path) {
        return QDir::cleanPath(QFileInfo(path.trimmed()).absoluteFilePath());
    };
    const QString r = clean(root), f = clean(folder);
    if (f == r) return true;
    // The separator is appended before the prefix test so that a sibling with a longer name does
    // not match: root C:/MS gives the prefix C:/MS/, so C:/MS/Data matches and C:/MSX/Data does
    // not; a cleaned root that already ends in a slash, such as C:/, is used as it is.
    return f.startsWith(r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/'));
}

PromptAnswer promptAccept(data::RunState& run, const QString& chosen) {
    const data::Settings& prefs = data::settings();
    const QString folder = platform::withTrailingSeparator(chosen);
    // A folder that merely contains the root's text (a copy of the tree in a backup folder) is
    // not under it: the folder-table walk would never find the symbol placed there.
    if (!isInMetaStockRoot(folder)) {
        critical(QStringLiteral("This is not a subfolder of ") + prefs.folderMetastock);
        return PromptAnswer::Stays;
    }
    {
        ml::metaReader reader;
        // Only a folder that opens as a MetaStock folder and already holds the limit or more is
        // refused; a folder that is not yet one, or cannot be opened, passes this check.
        if (reader.isMetaFolder(folder) && reader.openFolder(folder).ok() &&
            reader.securityCount() >= prefs.metastockFolderLimit) {
            critical(QStringLiteral("The folder: ") + folder + QStringLiteral("\r\n") +
                     QStringLiteral("Reached the maximum of ") +
                     QString::number(prefs.metastockFolderLimit) + QStringLiteral(" Symbols") +
                     QStringLiteral("\r\n") + QStringLiteral("    Please select a new folder"));
            run.autoPlaceNewSymbols = false;
            return PromptAnswer::Stays;
        }
    }
    ml::metaWriter writer;
    const auto step = [](auto&& call) { return metaStep(ErrorRule::Prompt, call); };
    // Without the folder the other calls could only fail: they are not made.
    const StepResult opened = step([&] { return detail::openForWriting(writer, folder); });
    // Abort keeps the dialog open; a result that is neither Abort nor Done skips the add and
    // commit but still accepts the folder below.
    if (opened == StepResult::Abort) return PromptAnswer::Stays;
    // The name is cut to kMaxNameLength and the security is added as daily; an abort at the add or
    // the commit keeps the dialog open for another choice.
    if (opened == StepResult::Done && (step([&] {
                                           return writer.addSecurity(
                                               run.askSymbol, run.askName.left(ml::kMaxNameLength),
                                               ml::kDaily);
                                       }) == StepResult::Abort ||
                                       step([&] { return writer.commit(); }) == StepResult::Abort))
        return PromptAnswer::Stays;
    (void)writer.closeFolder();  // cannot fail
    run.chosenSymbolFolder = folder;
    return PromptAnswer::Closes;
}

PromptAnswer promptCancel(data::RunState& run) {
    // Any answer but Yes leaves the dialog open and the download running.
    if (platform::msgBox(QStringLiteral("Do you want to stop downloading"),
                         platform::Buttons::YesNo, platform::Icon::Question,
                         data::g().appTitle) != platform::Answer::Yes)
        return PromptAnswer::Stays;
    run.stopDownload = true;
    run.chosenSymbolFolder.clear();
    return PromptAnswer::Closes;
}

}  // namespace xport

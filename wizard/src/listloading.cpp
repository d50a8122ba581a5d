/*
 * Makes the wizard's export folders and loads one market list into the user lists and, when
 * MetaStock export is chosen, into MetaStock folders. createExportFolders makes the main folder
 * and each chosen format's subfolder and stores which formats are in use. loadListPackage parses
 * the list text with listEntries, adds each symbol to the list, and writes a security either into
 * the whole list folder or into letter folders picked by nextMetastockFolder under the limit from
 * chosenFolderLimit. Every folder made is appended to state.wizardFoldersCreated in the order
 * made. The host gets progress text and yields between symbols.
 */
#include "wizard/listloading.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

#include "data/errorlog.h"
#include "data/settings.h"
#include "data/shellroutines.h"
#include "data/symboltable.h"
#include "lists/clslijst.h"
#include "platform/events.h"
#include "platform/metalib.h"

namespace wizard {

namespace {

const QString kMetastock = QStringLiteral("Metastock");

// The path made absolute and clean, with the links of its existing part followed.
QString resolved(const QString& path) {
    // canonicalFilePath is empty for a path that does not exist yet; the fallback resolves the
    // parent recursively and appends the name, so a missing tail is kept while links in its
    // existing ancestors are still followed, e.g. "/a/link/new" with "/a/link" leading to "/b"
    // gives "/b/new".
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty()) return canonical;
    // Ends the recursion at the file system root, whose parent is itself, or at a path without a
    // final name.
    if (info.fileName().isEmpty() || info.absolutePath() == info.absoluteFilePath())
        return info.absoluteFilePath();
    return QDir::cleanPath(resolved(info.absolutePath()) + QLatin1Char('/') + info.fileName());
}

// Whether `folder` lies below `root` (not the root itself).
bool liesBelow(const QString& folder, const QString& root) {
    const QString r = resolved(root);
    const QString f = resolved(folder);
    // Both sides are resolved first, so a link cannot carry a folder out of the root. The "/"
    // stops "/d/MetastockX" from passing as below "/d/Metastock", and the size test refuses
    // "/d/Metastock/" itself.
    return f.startsWith(r + QLatin1Char('/')) && f.size() > r.size() + 1;
}

// mkpath also succeeds for a folder that already exists; isDir confirms that a folder is really
// there afterwards.
bool makeFolder(const QString& path) { return QDir().mkpath(path) && QFileInfo(path).isDir(); }

}  // namespace

void ListLoadHost::setTask(const QString&) {}
void ListLoadHost::setDetail(const QString&) {}
void ListLoadHost::yield() { platform::yieldEvents(); }

QStringList createExportFolders(WizardState& state) {
    QStringList failed;
    const QString main = state.wizardDataFolder;
    if (!makeFolder(main)) failed << main;
    data::Settings prefs = data::settings();
    // Every format's use flag is cleared first, so a format left unchosen in this run ends up off
    // even if an earlier run turned it on.
    for (const lists::WizardExportFormat& f : lists::kWizardExportFormats) prefs.*f.use = false;
    for (const lists::WizardExportFormat& f : lists::kWizardExportFormats) {
        // wizardFormats is indexed by format number; element 0 is never read here.
        if (!state.wizardFormats[size_t(f.number)]) continue;
        prefs.*f.use = true;
        // A format with an empty subfolder name only sets its use flag and gets no folder of its
        // own.
        if (f.subFolder[0] == '\0') continue;
        // When the main folder itself failed, its failed subfolders are not listed as well, so the
        // message names only the main folder.
        const QString sub = lists::wizardSubFolder(main, QString::fromLatin1(f.subFolder));
        // The summary lists only folders that exist.
        if (makeFolder(sub))
            state.wizardFoldersCreated << sub;
        else if (!failed.contains(main))
            failed << sub;
    }
    // The package import and the historical download of this run write the chosen formats.
    data::storeSettings(prefs);
    // Empty when every folder exists; the settings are stored either way.
    return failed;
}

QStringList splitListLines(const QString& text) {
    // A text holding any CRLF is split only on CRLF, so a lone LF inside it stays part of a line;
    // only a text with no CRLF at all is split on LF.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (lines.size() == 1) lines = text.split(QLatin1Char('\n'));
    return lines;
}

std::vector<ListEntry> listEntries(const QString& text) {
    std::vector<ListEntry> entries;
    const QStringList lines = splitListLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char(','));
        // A line without a symbol would add an empty symbol and a security in no folder.
        if (fields.size() < 2 || fields[0].isEmpty()) continue;
        entries.push_back({i, fields[0], fields[1]});
    }
    return entries;
}

// Takes the largest metaversion number among all chosen versions, so with two choices the larger
// one wins; none when no choice is set, and a text that is not a number counts as 0.
std::optional<int> chosenFolderLimit(const WizardState& state) {
    std::optional<int> limit;
    for (const MetastockVersion& v : kMetastockVersions)
        if (state.wizardMetastockVersion[size_t(v.choice)])
            limit = std::max(limit.value_or(0), QString::fromLatin1(v.metaversion).toInt());
    return limit;
}

// The MetaStock root is the "Metastock" subfolder of the wizard's main export folder.
QString wizardMetastockRoot(const WizardState& state) {
    return lists::wizardSubFolder(state.wizardDataFolder, kMetastock);
}

QString listMetastockFolder(const WizardState& state, const QString& folderName) {
    return wizardMetastockRoot(state) + QLatin1Char('/') + folderName;
}

// The trailing separator marks the whole list folder as the target, as opposed to a letter folder.
QString wholeListFolder(const QString& listFolder) { return listFolder + QLatin1Char('/'); }

// Tries folders <letter>0, <letter>1, ... in turn: the first one that is not there is created and
// returned, and an existing one is returned when it holds fewer than limit securities. With limit
// 3 and symbol "ibm", a full "I0" holding 3 leads to "I1", made if absent. Returns none when a
// folder cannot be made or read; the loop has no other bound.
std::optional<QString> nextMetastockFolder(const QString& listFolder, const QString& symbol,
                                           int limit, platform::metalib::metaReader& reader,
                                           WizardState& state) {
    // Symbols starting with a digit or any character outside A to Z, and the empty symbol, all go
    // to the "0" folders.
    const QChar first = symbol.isEmpty() ? QChar() : symbol[0].toUpper();
    const QString letter = first >= QLatin1Char('A') && first <= QLatin1Char('Z')
                               ? QString(first)
                               : QStringLiteral("0");
    for (int n = 0;; ++n) {
        const QString folder = listFolder + QLatin1Char('/') + letter + QString::number(n);
        // Any folder state other than 1 is handled as a folder still to be made.
        if (data::folderState(folder) != 1) {
            if (!makeFolder(folder)) {
                data::writeLog(QStringLiteral("folder ") + folder +
                               QStringLiteral(" not created: no security for ") + symbol);
                return std::nullopt;
            }
            state.wizardFoldersCreated << folder;
            return folder;
        }
        // A folder that cannot be read stops the search for this symbol rather than moving on to
        // the next number.
        if (const platform::Status st = reader.openFolder(folder); !st.ok()) {
            data::writeLog(QStringLiteral("folder ") + folder + QStringLiteral(" not read (") +
                           st.toString() + QStringLiteral("): no security for ") + symbol);
            (void)reader.closeFolder();  // nothing open to keep
            return std::nullopt;
        }
        const int count = reader.securityCount();
        (void)reader.closeFolder();  // the count is what was needed
        // Same as count < limit: the folder still has room for one more security.
        if (count <= limit - 1) return folder;
    }
}

// The list number, MetaStock folder name and market id come from the caller's market row; the
// writer is reused for every symbol of this call.
void loadListPackage(lists::clslijst& list, WizardState& state, ListLoadHost& host,
                     const QString& text, int listNumber, const QString& folderName,
                     const QString& marketId) {
    // A new writer for every list; the reader only counts what folders hold.
    auto writer = std::make_unique<platform::metalib::metaWriter>();
    platform::metalib::metaReader reader;
    list.leegLijsten(listNumber);
    const std::vector<ListEntry> entries = listEntries(text);
    // The market's symbols are filed under its id: a database that lacks the row gets it.
    if (const platform::Status st = data::addInstalledMarket(list.db(), marketId.toLongLong());
        !st.ok())
        data::writeLog(QStringLiteral("market ") + marketId + QStringLiteral(" not added: ") +
                       st.toString());

    // Without a version choice the stored limit stays as it is.
    const std::optional<int> limit = chosenFolderLimit(state);
    // Stored as a space followed by the number, and only when a version was chosen.
    if (limit)
        data::saveSetting(QStringLiteral("metaversion"),
                          QLatin1Char(' ') + QString::number(*limit));

    // kMetastockFormat indexes wizardFormats by format number.
    const bool metastock = state.wizardFormats[kMetastockFormat];
    const QString listFolder = listMetastockFolder(state, folderName);
    bool folderReady = false;
    if (metastock) {
        // The list's MetaStock folder is deleted and made again so that securities from an earlier
        // run do not stay in it.
        host.setDetail(QStringLiteral("Deleting subfolders..."));
        // Only a folder below the wizard's MetaStock root is ever deleted.
        if (liesBelow(listFolder, wizardMetastockRoot(state)))
            (void)data::deleteFolderTree(listFolder);  // always true; what stays is logged
        else
            data::writeLog(QStringLiteral("folder ") + listFolder +
                           QStringLiteral(" lies outside the metastock folder: not deleted"));
        // The below-root test is repeated so the folder is only created where it could also be
        // deleted; when folderReady is false, the loop still adds every symbol to the list but
        // writes no MetaStock securities.
        folderReady = liesBelow(listFolder, wizardMetastockRoot(state)) && makeFolder(listFolder);
        if (folderReady)
            state.wizardFoldersCreated << listFolder;
        else
            data::writeLog(QStringLiteral("folder ") + listFolder + QStringLiteral(" not created"));
    }
    // Whole list folder or letter folders, by the number of securities the list brings.
    const bool letterFolders = limit && qsizetype(entries.size()) > *limit;

    // Letter folders are used only when a limit exists and the list has more entries than it, e.g.
    // limit 3 with 5 entries; without a version choice everything goes into the whole list folder.
    for (const ListEntry& e : entries) {
        host.yield();
        list.addtodatabase1(e.symbol, e.name, marketId);
        (void)list.downloaden(e.symbol, true, listNumber);  // the name is not needed here
        host.setDetail(QStringLiteral("Adding symbol  ") + QString::number(e.line));
        if (!metastock || !folderReady) continue;
        // Starts as the whole list folder; replaced by a letter folder when the list is too large
        // for one.
        std::optional<QString> target = wholeListFolder(listFolder);
        if (letterFolders)
            target = nextMetastockFolder(listFolder, e.symbol, *limit, reader, state);
        // A letter folder that could not be made or read skips only this one security.
        if (!target) continue;
        host.setDetail(QStringLiteral("Creating security ") + e.symbol);
        host.yield();
        (void)writer->closeFolder();  // also when none is open
        // Every security reopens its target, so consecutive symbols can go to different letter
        // folders; an open failure is logged and skips the security.
        if (const platform::Status st = writer->openFolder(*target); !st.ok()) {
            data::writeLog(QStringLiteral("folder ") + *target + QStringLiteral(" not opened: ") +
                           st.toString());
            continue;
        }
        // The name is cut to kMaxNameLength characters before it is handed to the writer.
        if (const platform::Status st =
                writer->addSecurity(e.symbol, e.name.left(platform::metalib::kMaxNameLength),
                                    platform::metalib::kDaily);
            !st.ok())
            data::writeLog(QStringLiteral("security ") + e.symbol + QStringLiteral(" not added: ") +
                           st.toString());
    }
    // Clears the host's texts once the list is done.
    host.setTask(QString());
    host.setDetail(QString());
}

}  // namespace wizard

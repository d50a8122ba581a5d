/*
 * Runs the list set-up step of the wizard. It reads a location file from the maker site, else the
 * mirror, and rebuilds both base addresses around the folder it names. It then opens the list
 * object, creates the export folders and loads every chosen market's list, asking to retry when
 * nothing loaded. fetch turns a GET into CP-1252 text, fetchList tries the site and then the
 * mirror, and loadMarkets records each market's result in state.wizardListFailed. Before this step
 * packageBaseUrl and packageMirrorUrl hold the location file's addresses; afterwards they hold the
 * package folder's.
 */
#include "wizard/listsetup.h"

#include <QRegularExpression>
#include <QUrl>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/hosts.h"
#include "data/settings.h"
#include "lists/clslijst.h"
#include "platform/dialogs.h"
#include "platform/http.h"
#include "platform/textfile.h"

namespace wizard {

namespace {

const QString kEasyConfiguration = QStringLiteral("Easy Configuration");
const QString kDefaultFolder = QStringLiteral("mark");
constexpr int kLocationMaxLength = 25;
// The market with this flag reports its running byte count while its list downloads.
constexpr int kProgressFlag = 6;  // only "/aas.txt" shows its running count

// The whole answer of a GET as text; none for a failed, refused (error status) or broken-off
// transfer, whose text would be a list cut short.
std::optional<QString> fetch(const QString& url, const std::function<void(qint64)>& progress = {}) {
    // An empty address gives none without any request, so an empty base address simply counts as a
    // failed download.
    if (url.isEmpty()) return std::nullopt;
    QByteArray body;
    const platform::Status st = platform::httpGetBytes(url, &body, {}, progress);
    if (!st.ok()) {
        data::writeLog(QStringLiteral("download failed: ") + url + QStringLiteral(" ") +
                       st.description());
        return std::nullopt;
    }
    // The body is decoded as Windows-1252 text.
    return platform::fromCp1252(body);
}

std::optional<QString> askLocation(const QString& url) {
    const std::optional<QString> reply = fetch(url);
    // The reply is used only when acceptLocation takes it as a folder name.
    return reply ? acceptLocation(*reply) : std::nullopt;
}

// One market's list: from the web site, or from the mirror when the site gave nothing.
std::optional<QString> fetchList(const WizardState& state, const WizardMarket& m,
                                 ListSetupHost& host) {
    const QString file = QString::fromLatin1(m.code) + QStringLiteral(".txt");
    std::function<void(qint64)> progress;
    // Only this market's download reports progress, shown as a space followed by the count.
    if (m.flag == kProgressFlag)
        progress = [&host](qint64 count) {
            host.setDetail(QLatin1Char(' ') + QString::number(count));
        };
    std::optional<QString> text = fetch(packageFileUrl(state.packageBaseUrl, file), progress);
    // An empty answer from the site also falls back to the mirror; whatever the mirror gives, even
    // empty, is returned.
    if (!text || text->isEmpty())
        text = fetch(packageFileUrl(state.packageMirrorUrl, file), progress);
    return text;
}

struct Counts {
    int loaded = 0;
    int failed = 0;
};

void loadMarkets(WizardState& state, ListSetupHost& host, lists::clslijst& list, Counts& counts) {
    for (const WizardMarket& m : kWizardMarkets) {
        // Rows without a list number and markets not chosen are skipped entirely, so their failure
        // flags are left untouched.
        if (m.listNumber == 0 || !state.wizardMarkets[size_t(m.flag)]) continue;
        host.setTask(labelText(QString::fromUtf8(m.setupText)));
        const std::optional<QString> text = fetchList(state, m, host);
        // A text is taken only when it is not empty and holds no "<HTML>", which rules out a web
        // page returned in place of a list.
        if (text && acceptListText(*text)) {
            ++counts.loaded;
            const int n = m.listNumber;
            const QString name = QString::fromUtf8(m.listName);
            // Written both to the stored settings and to the in-memory settings, so the rest of
            // this run sees the list at once.
            data::saveSetting(QStringLiteral("list") + QString::number(n), name);
            data::saveSetting(QStringLiteral("DList") + QString::number(n), QStringLiteral("True"));
            // The historical download at the wizard's end finds the list flagged.
            data::editSettings([&](data::Settings& s) {
                s.listNames[size_t(n)] = name;
                s.listDownloadFlags[size_t(n)] = true;
            });
            loadListPackage(list, state, host, *text, n, QString::fromUtf8(m.loaderName),
                            QString::fromLatin1(m.marketId));
            // Reset on success, so a retry that succeeds clears a failure recorded by an earlier
            // pass.
            state.wizardListFailed[size_t(m.flag)] = false;
        } else {
            state.wizardListFailed[size_t(m.flag)] = true;
            ++counts.failed;
        }
        // raise does nothing by default; a host can override it.
        host.raise();
        host.yield();
    }
}

}  // namespace

void ListSetupHost::raise() {}

// The trimmed reply must be non-empty, built only from letters, digits, ".", "_" and "-", and not
// "." or "..". The length limit is checked on the untrimmed reply, so " mark\r\n" (7 characters)
// passes as "mark".
std::optional<QString> acceptLocation(const QString& reply) {
    const QString folder = reply.trimmed();
    if (folder.isEmpty() || reply.size() > kLocationMaxLength) return std::nullopt;
    static const QRegularExpression kFolderName(QStringLiteral("^[A-Za-z0-9._-]+$"));
    if (!kFolderName.match(folder).hasMatch() || folder == QStringLiteral(".") ||
        folder == QStringLiteral(".."))
        return std::nullopt;
    return folder;
}

QString packageFolderUrl(const QString& serverBase, const QString& folder) {
    if (serverBase.isEmpty()) return {};
    QUrl url(serverBase);
    url.setPath(QLatin1Char('/') + folder);
    return url.toString();
}

QString packageFileUrl(const QString& folderUrl, const QString& fileName) {
    if (folderUrl.isEmpty()) return {};
    QUrl url(folderUrl);
    url.setPath(url.path() + QLatin1Char('/') + fileName);
    return url.toString();
}

bool acceptListText(const QString& text) {
    return !text.isEmpty() && !text.contains(QStringLiteral("<HTML>"), Qt::CaseInsensitive);
}

ListSetupEnd runListSetup(WizardState& state, ListSetupHost& host) {
    host.yield();

    // Where the market files are now: the web site's location file, else the mirror's.
    host.setTask(QStringLiteral("Downloading Market Information.."));
    // When neither location file gives a usable answer, the default folder "mark" is used.
    std::optional<QString> folder = askLocation(state.packageBaseUrl);
    if (!folder) folder = askLocation(state.packageMirrorUrl);
    host.setTask(QString());
    // Both addresses are rebuilt from the hosts' base addresses; the location file paths set at
    // the start are dropped here.
    state.packageBaseUrl =
        packageFolderUrl(data::baseUrlOf(data::Host::MakerSite), folder.value_or(kDefaultFolder));
    state.packageMirrorUrl = packageFolderUrl(data::baseUrlOf(data::Host::OwnQuoteServer),
                                              folder.value_or(kDefaultFolder));

    lists::clslijst list;
    // A failed open sets wizardFatal, which the page sequence treats as a fatal end of the
    // program.
    if (!list.openStatus().ok()) {
        const QString title = data::g().appTitle;
        platform::msgBox(title + QStringLiteral(" cannot continue, please install ") + title +
                             QStringLiteral(" again"),
                         platform::Buttons::Ok, platform::Icon::Critical,
                         QStringLiteral("Error message"));
        state.wizardFatal = true;
        // Without the list object nothing can be loaded: no list file is fetched, no setting
        // written.
        return ListSetupEnd::Fatal;
    }

    // Folders that could not be made are reported, but the set-up carries on.
    if (const QStringList failed = createExportFolders(state); !failed.isEmpty())
        platform::msgBox(QStringLiteral("These folders could not be created:\r\n") +
                             failed.join(QStringLiteral("\r\n")),
                         platform::Buttons::Ok, platform::Icon::Exclamation, kEasyConfiguration);

    if (!state.wizardMarkets[kLaterFlag]) {
        Counts counts;
        // Counts are kept across passes, and each retry loads every chosen market again. The loop
        // ends when there were no failures or when any list has loaded, so the retry question
        // comes only when every attempted list failed.
        for (;;) {
            loadMarkets(state, host, list, counts);
            // Set once more than one list has loaded in total over all passes.
            if (counts.loaded > 1)
                data::saveSetting(QStringLiteral("Multiplelists"), QStringLiteral("True"));
            if (counts.failed == 0 || counts.loaded > 0) break;
            const platform::Answer a = platform::msgBox(
                QStringLiteral("Please check your firewall; unable to connect to the internet"),
                platform::Buttons::RetryCancel, platform::Icon::Critical,
                QStringLiteral("Warning"));
            if (a != platform::Answer::Retry) {
                state.wizardCancelled = true;
                return ListSetupEnd::Cancelled;
            }
            // Retry clears the cancel flag before the next pass.
            state.wizardCancelled = false;
        }
    }

    // Runs whether or not any list loaded; a failure is reported and the step still ends as done.
    const platform::Status st = list.ExportFormats(state.wizardFormats, state.wizardDataFolder);
    if (!st.ok())
        platform::msgBox(
            QStringLiteral("The export formats could not be stored: ") + st.description(),
            platform::Buttons::Ok, platform::Icon::Exclamation, kEasyConfiguration);
    return ListSetupEnd::Done;
}

}  // namespace wizard

/*
 * Tests the program update, first as standalone rules (setup, digest and signature paths per
 * edition, SHA-256 hex, reading a published digest, judging a downloaded setup, checking a
 * signature), then by running ProgramUpdate against a local TestHttpServer. ProgramUpdateTest
 * points the "host.maker" setting at that server, serves a setup next to its signature by the
 * Recorder's TestSigner, and queues dialog answers in advance. The Recorder's hooks stand in for
 * closing windows, releasing menus, starting the setup and ending the program, and they record
 * each call. Each run is judged by its Outcome, the messages shown, what is left in the temp
 * folder, and which hooks fired in which order. The last tests use the default hooks, or reach the
 * update through data::checkNewVersion.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include "data/globals.h"
#include "data/settings.h"
#include "data/shellroutines.h"
#include "data/webdownload.h"
#include "platform/folders.h"
#include "platform/http.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "shell/programupdate.h"
#include "shell/versieform.h"
#include "testenv.h"
#include "testhttpserver.h"
#include "testsigner.h"

using namespace shell;

namespace {

// The hex SHA-256 that the Sha256 test expects for "abc". Elsewhere it serves as a well-formed
// digest that matches no served setup.
const QByteArray kAbcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Builds a fake setup of exactly size bytes: "MZ" followed by size-2 'S' bytes, so setupBytes(5)
// is "MZSSS". size must be at least 2.
QByteArray setupBytes(qsizetype size) {
    QByteArray b("MZ");
    b += QByteArray(size - 2, 'S');
    return b;
}

// Lower-case hex SHA-256 of bytes. The tests compare this form with readPublishedDigest's hex and
// with the digest named in the question.
QByteArray digestOf(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Returns the file's contents, or an empty array if it cannot be opened, so a missing file never
// equals a non-empty setup.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Edition 4 maps to the vk paths, while 0 and 3 both map to the mdx paths. The digest path is the
// setup path plus ".sha256".
TEST(ProgramUpdateRules, SetupPathByEdition) {
    EXPECT_EQ(setupPathFor(4), "/update/vk/new/vksetup.exe");
    EXPECT_EQ(setupPathFor(0), "/update/mdx/new/mdxsetup.exe");
    EXPECT_EQ(setupPathFor(3), "/update/mdx/new/mdxsetup.exe");
    EXPECT_EQ(digestPathFor(4), "/update/vk/new/vksetup.exe.sha256");
}

TEST(ProgramUpdateRules, Sha256) { EXPECT_EQ(sha256Hex("abc"), kAbcDigest); }

// Only a successful transfer whose body is exactly 64 hex digits, alone or as a sha256sum line
// with a file name, reads as a Digest, and upper case comes back lower. 404 and 410 mean nothing
// was published (None). Other errors and time-outs are Unreadable, so a server failure is never
// taken as absence.
TEST(ProgramUpdateRules, PublishedDigest) {
    using Kind = PublishedDigest::Kind;
    const platform::Status ok;
    struct Case {
        const char* what;
        platform::Status transfer;
        QByteArray body;
        Kind kind;
    };
    const Case cases[] = {
        {"bare digest", ok, kAbcDigest + "\n", Kind::Digest},
        {"sha256sum line, upper case", ok, kAbcDigest.toUpper() + "  vksetup.exe\r\n",
         Kind::Digest},
        {"63 digits", ok, kAbcDigest.left(63), Kind::Unreadable},
        {"65 digits", ok, kAbcDigest + "0", Kind::Unreadable},
        {"not hex", ok, QByteArray(64, 'g'), Kind::Unreadable},
        {"an html page", ok, "<html>" + kAbcDigest + "</html>", Kind::Unreadable},
        {"empty answer", ok, "", Kind::Unreadable},
        {"not found", platform::Status::error(404, "404"), "<html>404</html>", Kind::None},
        {"gone", platform::Status::error(410, "410"), "", Kind::None},
        {"server error", platform::Status::error(500, "500"), kAbcDigest, Kind::Unreadable},
        {"time-out", platform::Status::error(platform::kTransferTimedOut, "t"), "",
         Kind::Unreadable},
    };
    // SCOPED_TRACE tags each failure with its case. The hex value is compared only when a Digest
    // is expected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PublishedDigest d = readPublishedDigest(c.transfer, c.body);
        EXPECT_EQ(d.kind, c.kind);
        if (c.kind == Kind::Digest) {
            EXPECT_EQ(d.hex, kAbcDigest);
        }
    }
}

// 100000 bytes is the lower bound: 99,999 bytes and an empty body give TooShort. A failed transfer
// gives TransferFailed even with a full body. With no digest, size alone decides; a Digest must
// equal the body's SHA-256; an Unreadable digest refuses the setup.
TEST(ProgramUpdateRules, SetupVerdict) {
    using Kind = PublishedDigest::Kind;
    const platform::Status ok;
    // The smallest body accepted, used in every case that is not about size.
    const QByteArray full = setupBytes(100000);
    struct Case {
        const char* what;
        platform::Status transfer;
        QByteArray body;
        PublishedDigest digest;
        SetupVerdict verdict;
    };
    const Case cases[] = {
        {"exactly 100,000 bytes", ok, full, {}, SetupVerdict::Accepted},
        {"99,999 bytes", ok, setupBytes(99999), {}, SetupVerdict::TooShort},
        {"empty", ok, {}, {}, SetupVerdict::TooShort},
        {"error page", platform::Status::error(500, "500"), full, {}, SetupVerdict::TransferFailed},
        {"matching digest", ok, full, {Kind::Digest, digestOf(full)}, SetupVerdict::Accepted},
        {"other digest", ok, full, {Kind::Digest, kAbcDigest}, SetupVerdict::DigestMismatch},
        {"unreadable digest", ok, full, {Kind::Unreadable, {}}, SetupVerdict::DigestUnreadable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(judgeSetup(c.transfer, c.body, c.digest), c.verdict) << c.what;
}

// The seam: what the main window and the process would do, recorded, and the tests' key in
// place of the maker's.
struct Recorder {
    // The tests' key pair. serveSetup signs with it, and its public key goes into the hooks in
    // place of the maker's.
    TestSigner signer;
    // What closeAllWindows reports. false acts as a window that refuses to close.
    bool windowsClose = true;
    int closeAsked = 0;
    // Program paths handed to startSetup, one entry per start.
    QStringList started;
    int ended = 0;
    // The order of the last steps: the menus are released right before the setup starts.
    QStringList steps;
    // The lambdas capture this, so the Recorder must outlive every ProgramUpdate built from these
    // hooks.
    ProgramUpdateHooks hooks() {
        ProgramUpdateHooks h;
        h.closeAllWindows = [this] {
            ++closeAsked;
            return windowsClose;
        };
        // Logged into the same list as the start, so steps shows that menus are released first.
        h.beforeSetupStarts = [this] { steps << "menus released"; };
        h.startSetup = [this](const QString& program) {
            started << program;
            steps << "setup started";
            return true;
        };
        h.endProgram = [this] { ++ended; };
        h.publicKey = signer.publicKey;
        return h;
    }
};

class ProgramUpdateTest : public TestEnv {
  public:
    // The server must be started before its url can be saved as the maker's host. The edition
    // picks the vk paths, and the title appears on the dialogs.
    void SetUp() override {
        TestEnv::SetUp();
        ASSERT_TRUE(server.start());
        data::saveSetting("host.maker", server.url(QString()));
        data::saveSetting("supportmail", "help@example.test");
        data::g().edition = data::kEditionVelkaron;
        data::g().appTitle = QStringLiteral("Velkaron");
    }

    // The setup and, beside it, its signature by the tests' key.
    void serveSetup(const QByteArray& body, int status = 200,
                    const QString& path = "/update/vk/new/vksetup.exe") {
        // The setup is served with the given status. Its signature is made from the same body and
        // served at path + ".sig" with no status given, even when the setup's status is an error.
        server.route(path, TestHttpResponse::text(body, status));
        server.route(path + ".sig", TestHttpResponse::text(recorder.signer.sign(body)));
    }
    // Publishes a digest only at the vk path. The mdx test relies on its digest path being left
    // unrouted.
    void serveDigest(const QByteArray& text) {
        server.route("/update/vk/new/vksetup.exe.sha256", TestHttpResponse::text(text));
    }
    // Every entry in the temp folder, hidden ones included. The tests use it to show that a
    // refused or declined update wrote nothing that stayed behind.
    QStringList tempEntries() const {
        return QDir(platform::Folders::tempFolder())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // Texts of all dialogs shown so far, in the order they were shown.
    QStringList messages() {
        QStringList out;
        for (const auto& m : dialogs().shown()) out << m.text;
        return out;
    }

    // Makes the HTTP layer's second 5 ms for these tests, so waits counted in seconds end quickly.
    platform::Scoped<int> second_{platform::services().httpSecondMs, 5};
    TestHttpServer server;
    Recorder recorder;
};

// The failure text without a reason, shown after a save or start failure.
const QString kFailed = "Unable to download update\r\nPlease contact help@example.test";
// The failure message of a refused download, with its reason.
QString failedFor(const QString& reason) {
    // The reason goes between the two fixed lines, joined by CRLF.
    return "Unable to download update\r\n" + reason + "\r\nPlease contact help@example.test";
}

// The full path with a published digest in sha256sum form: save, ask, close the windows, release
// the menus, start, then end.
TEST_F(ProgramUpdateTest, MatchingDigestSavesPrivatelyAsksAndStartsAfterTheWindowsClosed) {
    const QByteArray setup = setupBytes(150000);
    serveSetup(setup);
    serveDigest(digestOf(setup) + "  vksetup.exe\n");
    dialogs().answer(platform::Answer::Yes);

    ProgramUpdate update(recorder.hooks());
    EXPECT_EQ(update.run(), ProgramUpdate::Outcome::Started);

    ASSERT_EQ(recorder.started.size(), 1);
    const QString saved = recorder.started[0];
    // The setup is saved as setup1.exe inside a fresh subfolder of the temp folder, not in one
    // named "temp".
    EXPECT_EQ(QFileInfo(saved).fileName(), "setup1.exe");
    const QFileInfo folder(QFileInfo(saved).absolutePath());
    EXPECT_EQ(folder.absolutePath(), QFileInfo(platform::Folders::tempFolder()).absoluteFilePath());
    EXPECT_NE(folder.fileName(), "temp");
    EXPECT_EQ(readAll(saved), setup);
    using P = QFileDevice;
    // Both the file and its folder may carry only owner bits; every group and other bit must be
    // clear.
    const auto owner = P::ReadOwner | P::WriteOwner | P::ExeOwner;
    const auto others =
        P::ReadGroup | P::WriteGroup | P::ExeGroup | P::ReadOther | P::WriteOther | P::ExeOther;
    EXPECT_EQ(QFile::permissions(saved) & (owner | others), owner);
    EXPECT_EQ(QFile::permissions(folder.absoluteFilePath()) & (owner | others), owner);
    // The windows are asked to close once, the program ends once, and the menus are released
    // before the setup starts.
    EXPECT_EQ(recorder.closeAsked, 1);
    EXPECT_EQ(recorder.ended, 1);
    EXPECT_EQ(recorder.steps, QStringList({"menus released", "setup started"}));
    // The question names the serving address, the size, the SHA-256 and the signature check, asks
    // Yes/No, and carries the program's title.
    EXPECT_EQ(messages(),
              QStringList{"The update from " + server.url("/update/vk/new/vksetup.exe") +
                          "\r\nSize: 150000 bytes\r\nSHA-256: " + digestOf(setup) +
                          "\r\nIts signature is the maker's.\r\n\r\n"
                          "Start the downloaded update now?"});
    EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::YesNo);
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
}

// The digest path is unrouted, so no digest is published and only size and signature are checked.
// The question still shows the setup's own SHA-256.
TEST_F(ProgramUpdateTest, WithoutPublishedDigestTheQuestionShowsSizeAndDigest) {
    const QByteArray setup = setupBytes(100000);  // the smallest accepted
    serveSetup(setup);
    dialogs().answer(platform::Answer::Yes);

    ProgramUpdate update(recorder.hooks());
    EXPECT_EQ(update.run(), ProgramUpdate::Outcome::Started);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    const QString question = dialogs().shown()[0].text;
    EXPECT_TRUE(question.contains("Size: 100000 bytes")) << question.toStdString();
    EXPECT_TRUE(question.contains("SHA-256: " + digestOf(setup))) << question.toStdString();
    EXPECT_TRUE(question.endsWith("Start the downloaded update now?"));
    // savedSetup() is the very path that was handed to startSetup.
    EXPECT_EQ(recorder.started, QStringList{update.savedSetup()});
    EXPECT_EQ(recorder.ended, 1);
}

// Refused setups write nothing, start nothing, end nothing and say so, with the reason.
TEST_F(ProgramUpdateTest, RefusedSetupsStartNothing) {
    // Each case resets the routes and dialogs, arranges one flaw, and expects DownloadFailed with
    // that reason, an empty temp folder and no hook called.
    const QByteArray setup = setupBytes(200000);
    // A second server supplies an address that differs from the maker's only by its port.
    TestHttpServer elsewhere;  // another port of the same host
    ASSERT_TRUE(elsewhere.start());
    elsewhere.route("/update/vk/new/vksetup.exe", TestHttpResponse::text(setup));
    const QByteArray port = QByteArray::number(server.port());
    // These addresses keep the path but change only the host name, the scheme or the port.
    const QString onLocalhost = "http://localhost:" + port + "/update/vk/new/vksetup.exe";
    const QString overTls = "https://127.0.0.1:" + port + "/update/vk/new/vksetup.exe";
    const QString onOtherPort = elsewhere.url("/update/vk/new/vksetup.exe");
    // Serves the setup and its signature, then replaces the setup's route with a redirect to 'to'.
    // to is captured by value because it is a parameter that is gone once redirectTo returns.
    const auto redirectTo = [&](const QString& to) {
        return [&, to](ProgramUpdateTest& t) {
            t.serveSetup(setup);  // the setup and its signature are there too
            t.server.route("/update/vk/new/vksetup.exe", TestHttpResponse::redirect(to.toLatin1()));
        };
    };
    struct Case {
        const char* what;
        std::function<void(ProgramUpdateTest&)> arrange;
        QString reason;
    };
    // "nothing on the server" leaves every route empty, so the setup request gets a 404. "no host"
    // overwrites the host setting with a blank.
    const Case cases[] = {
        {"wrong digest",
         [&](ProgramUpdateTest& t) {
             t.serveSetup(setup);
             t.serveDigest(kAbcDigest);
         },
         "The setup does not match its published digest"},
        {"unreadable digest",
         [&](ProgramUpdateTest& t) {
             t.serveSetup(setup);
             t.serveDigest("<html>not here</html>");
         },
         "The published digest could not be read"},
        {"HTTP error page", [&](ProgramUpdateTest& t) { t.serveSetup(setup, 500); },
         "The transfer failed (500 http error)"},
        {"99,999 bytes", [&](ProgramUpdateTest& t) { t.serveSetup(setupBytes(99999)); },
         "The answer is too short for a setup"},
        {"nothing on the server", [](ProgramUpdateTest&) {},
         "The transfer failed (404 http error)"},
        {"no host", [](ProgramUpdateTest&) { data::saveSetting("host.maker", " "); },
         "The transfer failed (no address is set for the maker's web site)"},
        // The signature would still refuse a setup that is not the maker's, but the question
        // would name a source that did not serve it.
        {"redirect to another host", redirectTo(onLocalhost),
         "The transfer failed (redirect to another site refused: " + onLocalhost + ")"},
        {"redirect to another scheme", redirectTo(overTls),
         "The transfer failed (redirect to another site refused: " + overTls + ")"},
        {"redirect to another port", redirectTo(onOtherPort),
         "The transfer failed (redirect to another site refused: " + onOtherPort + ")"},
    };
    // The host setting is restored on every pass because the "no host" case overwrites it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.clearRoutes();
        dialogs().clear();
        data::saveSetting("host.maker", server.url(QString()));
        c.arrange(*this);
        // The queued answer is No, so a question reached by mistake still starts nothing.
        dialogs().answer(platform::Answer::No);  // were it asked to start
        ProgramUpdate update(recorder.hooks());
        EXPECT_EQ(update.run(), ProgramUpdate::Outcome::DownloadFailed);
        EXPECT_EQ(messages(), QStringList{failedFor(c.reason)});
        // An empty temp folder shows that no part of the refused body remained on disk.
        EXPECT_TRUE(tempEntries().isEmpty()) << tempEntries().join(',').toStdString();
        EXPECT_TRUE(recorder.started.isEmpty());
        EXPECT_EQ(recorder.closeAsked, 0);
        EXPECT_EQ(recorder.ended, 0);
    }
}

// Only the maker's signature lets a setup go ahead: without it nothing is written, asked or
// started, and the user is told why. A matching digest is not enough.
TEST_F(ProgramUpdateTest, ASetupWithoutTheMakersSignatureStartsNothing) {
    // Every case serves the setup, a matching digest and a good signature, then swaps the
    // signature route for one flaw. The run must end Unsigned with nothing saved.
    const QByteArray setup = setupBytes(120000);
    const QString sig = "/update/vk/new/vksetup.exe.sig";
    // A second key pair: its valid signatures must still be refused.
    const TestSigner stranger;
    const QString refused = "The downloaded update was discarded and nothing was started: ";
    struct Case {
        const char* what;
        std::function<void(ProgramUpdateTest&)> arrange;
        QString message;
    };
    // A missing signature names the address it was fetched from. A foreign key, a signature of
    // other bytes, and one cut to 63 bytes all read as not the maker's.
    const Case cases[] = {
        {"no signature published",
         [&](ProgramUpdateTest& t) { t.server.route(sig, TestHttpResponse::text("", 404)); },
         refused + "its signature could not be fetched from " + server.url(sig)},
        {"signed by another key",
         [&](ProgramUpdateTest& t) {
             t.server.route(sig, TestHttpResponse::text(stranger.sign(setup)));
         },
         refused + "its signature is not the maker's"},
        {"the signature of other bytes",
         [&](ProgramUpdateTest& t) {
             t.server.route(sig, TestHttpResponse::text(t.recorder.signer.sign(setup + "x")));
         },
         refused + "its signature is not the maker's"},
        {"a cut signature",
         [&](ProgramUpdateTest& t) {
             t.server.route(sig, TestHttpResponse::text(t.recorder.signer.sign(setup).left(63)));
         },
         refused + "its signature is not the maker's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs().clear();
        server.clearRoutes();
        serveDigest(digestOf(setup));  // the digest matches: not enough
        server.route("/update/vk/new/vksetup.exe", TestHttpResponse::text(setup));
        // The good signature goes in first, so each case changes only the part it tests.
        server.route(sig, TestHttpResponse::text(recorder.signer.sign(setup)));
        c.arrange(*this);
        // Yes is queued, so only the signature check can stop the start.
        dialogs().answer(platform::Answer::Yes);
        ProgramUpdate update(recorder.hooks());
        EXPECT_EQ(update.run(), ProgramUpdate::Outcome::Unsigned);
        EXPECT_EQ(messages(), QStringList{c.message});
        EXPECT_TRUE(update.savedSetup().isEmpty());
        EXPECT_TRUE(tempEntries().isEmpty()) << tempEntries().join(',').toStdString();
        EXPECT_TRUE(recorder.started.isEmpty());
        EXPECT_EQ(recorder.closeAsked, 0);
        EXPECT_EQ(recorder.ended, 0);
    }
}

// A redirect within the maker's site is followed, and the question names the address that
// served the setup.
TEST_F(ProgramUpdateTest, ARedirectWithinTheSiteNamesTheAddressThatServedTheSetup) {
    // The redirect stays on the same server, so host, scheme and port all match and it is
    // followed. The question then names the mirror address, not the one requested.
    const QByteArray setup = setupBytes(100000);
    serveSetup(setup);
    server.route("/update/vk/new/vksetup.exe", TestHttpResponse::redirect("/mirror/vksetup.exe"));
    server.route("/mirror/vksetup.exe", TestHttpResponse::text(setup));
    dialogs().answer(platform::Answer::Yes);
    ProgramUpdate update(recorder.hooks());
    EXPECT_EQ(update.run(), ProgramUpdate::Outcome::Started);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_TRUE(dialogs().shown()[0].text.startsWith("The update from " +
                                                     server.url("/mirror/vksetup.exe") + "\r\n"))
        << dialogs().shown()[0].text.toStdString();
    EXPECT_EQ(readAll(update.savedSetup()), setup);
}

// A build without the maker's key fetches nothing and says where the new version is.
TEST_F(ProgramUpdateTest, ABuildWithoutUpdateKeyFetchesNothing) {
    // With the public key emptied, the run stops before any request, so the server counts none.
    // The test build's makerUpdateKey() is empty as well.
    serveSetup(setupBytes(120000));
    ProgramUpdateHooks hooks = recorder.hooks();
    hooks.publicKey.clear();  // the maker's key: none in this build
    EXPECT_TRUE(makerUpdateKey().isEmpty());
    ProgramUpdate update(hooks);
    EXPECT_EQ(update.run(), ProgramUpdate::Outcome::NoUpdateKey);
    EXPECT_EQ(messages(), QStringList{"This build has no update key: download the new version "
                                      "from " +
                                      server.url(QString()) + " by hand"});
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(recorder.started.isEmpty());
}

// Without the maker's key the version check does not offer a download it could never check:
// it says so in place of the question.
TEST_F(ProgramUpdateTest, WithoutUpdateKeyTheVersionCheckSaysSoInsteadOfAsking) {
    // installProgramUpdate registers these hooks for the version check. With no key, a newer
    // version ("7.0", shown as 7 against 6.35) leads to CannotUpdate, a single OK message, and no
    // request for the setup.
    ProgramUpdateHooks hooks = recorder.hooks();
    hooks.publicKey.clear();  // the maker's key: none in this build
    installProgramUpdate(nullptr, hooks);
    serveSetup(setupBytes(100000));
    server.route("/update/new/mirversion.txt", TestHttpResponse::text("7.0"));
    dialogs().answer(platform::Answer::Yes);  // were it asked
    const data::UpdateCheck check = data::checkNewVersion();
    EXPECT_EQ(check.result, data::UpdateCheck::Result::CannotUpdate);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::Ok);
    EXPECT_EQ(dialogs().shown()[0].text,
              "There is a new version of Velkaron: 7 (this is 6.35)\r\n"
              "This build has no update key: download the new version from " +
                  server.url(QString()) + " by hand");
    EXPECT_EQ(server.requestCount("/update/vk/new/vksetup.exe"), 0);
    EXPECT_TRUE(recorder.started.isEmpty());
}

TEST(ProgramUpdateRules, SignatureIsCheckedAgainstTheKey) {
    const TestSigner maker, stranger;
    const QByteArray body = "setup bytes";
    EXPECT_TRUE(signedBy(body, maker.sign(body), maker.publicKey));
    EXPECT_FALSE(signedBy(body, stranger.sign(body), maker.publicKey));
    EXPECT_FALSE(signedBy(body + "!", maker.sign(body), maker.publicKey));
    EXPECT_FALSE(signedBy(body, maker.sign(body).left(63), maker.publicKey));
    EXPECT_FALSE(signedBy(body, maker.sign(body), QByteArray(32, '\0')));
    EXPECT_FALSE(signedBy(body, maker.sign(body), {}));
    EXPECT_EQ(signaturePathFor(4), "/update/vk/new/vksetup.exe.sig");
    EXPECT_EQ(signaturePathFor(0), "/update/mdx/new/mdxsetup.exe.sig");
}

// Answering No leaves the temp folder empty, so the saved setup and its folder are gone, and no
// hook runs.
TEST_F(ProgramUpdateTest, NoStartsNothingAndKeepsNothing) {
    serveSetup(setupBytes(120000));
    dialogs().answer(platform::Answer::No);
    ProgramUpdate update(recorder.hooks());
    EXPECT_EQ(update.run(), ProgramUpdate::Outcome::Declined);
    EXPECT_TRUE(tempEntries().isEmpty());
    EXPECT_EQ(recorder.closeAsked, 0);
    EXPECT_TRUE(recorder.started.isEmpty());
    EXPECT_EQ(recorder.ended, 0);
}

// When closeAllWindows returns false, the saved setup is kept and the second message ends with its
// path in native form. The program is not ended.
TEST_F(ProgramUpdateTest, AWindowThatRefusesToCloseKeepsTheProgramRunning) {
    serveSetup(setupBytes(120000));
    dialogs().answer(platform::Answer::Yes);
    recorder.windowsClose = false;
    ProgramUpdate update(recorder.hooks());
    EXPECT_EQ(update.run(), ProgramUpdate::Outcome::WindowsRefused);
    EXPECT_TRUE(recorder.started.isEmpty());
    EXPECT_EQ(recorder.ended, 0);
    ASSERT_EQ(dialogs().shown().size(), 2u);
    EXPECT_TRUE(dialogs().shown()[1].text.endsWith(QDir::toNativeSeparators(update.savedSetup())));
    EXPECT_TRUE(QFile::exists(update.savedSetup()));
}

// The temp folder is set under a plain file, so nothing can be created there. A message about
// where saving failed comes first, then the failure without a reason, and no question is asked.
TEST_F(ProgramUpdateTest, SaveFailureShowsWhyThenTheFailure) {
    serveSetup(setupBytes(120000));
    const QString file = QDir(platform::Folders::tempFolder()).filePath("plain");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A folder under a file.
    platform::Scoped<QString> below(platform::services().folders.temp,
                                    QDir(file).filePath("below"));
    ProgramUpdate update(recorder.hooks());
    EXPECT_EQ(update.run(), ProgramUpdate::Outcome::SaveFailed);
    ASSERT_EQ(dialogs().shown().size(), 2u);
    EXPECT_TRUE(dialogs().shown()[0].text.startsWith("The update cannot be saved in"));
    EXPECT_EQ(dialogs().shown()[1].text, kFailed);
    EXPECT_TRUE(recorder.started.isEmpty());
    EXPECT_EQ(recorder.ended, 0);
}

// The windows were already closed when the start fails, so endProgram still runs once. The three
// messages are the question, the start failure and the failure without a reason.
TEST_F(ProgramUpdateTest, ASetupThatDoesNotStartStillEndsTheClosedProgram) {
    serveSetup(setupBytes(120000));
    dialogs().answer(platform::Answer::Yes);
    ProgramUpdateHooks hooks = recorder.hooks();
    hooks.startSetup = [](const QString&) { return false; };
    ProgramUpdate update(hooks);
    EXPECT_EQ(update.run(), ProgramUpdate::Outcome::StartFailed);
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[1].endsWith("could not be started"));
    EXPECT_EQ(shown[2], kFailed);
    EXPECT_EQ(recorder.ended, 1);
}

// The mdx edition fetches its own setup and asks once each for its digest and its signature, never
// touching the vk paths.
TEST_F(ProgramUpdateTest, MirandexFetchesItsOwnSetup) {
    data::g().edition = data::kEditionMirandex;
    serveSetup(setupBytes(100000), 200, "/update/mdx/new/mdxsetup.exe");
    dialogs().answer(platform::Answer::Yes);
    ProgramUpdate update(recorder.hooks());
    EXPECT_EQ(update.run(), ProgramUpdate::Outcome::Started);
    EXPECT_EQ(server.requestCount("/update/vk/new/vksetup.exe"), 0);
    EXPECT_EQ(server.requestCount("/update/mdx/new/mdxsetup.exe.sha256"), 1);
    EXPECT_EQ(server.requestCount("/update/mdx/new/mdxsetup.exe.sig"), 1);
}

// The defaults: a real window that refuses to close stops the update; a real program starts.
TEST_F(ProgramUpdateTest, DefaultHooksCloseRealWindowsAndStartTheProgramWithoutAShell) {
    // A shell script padded with a '#' line to exactly 100000 bytes. For a script of L bytes, the
    // padding is '#' plus 100000-L-2 x's plus '\n', which is 100000-L bytes. Run by the default
    // start, the script creates the marker.
    const QString marker = QDir(programFolder()).filePath("setup ran");
    QByteArray script = "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n";
    script += '#' + QByteArray(100000 - script.size() - 2, 'x') + '\n';
    serveSetup(script);

    // A real window that ignores close events while refuse is set, so the default closeAllWindows
    // runs into it.
    struct Busy : QWidget {
        bool refuse = true;
        void closeEvent(QCloseEvent* e) override { refuse ? e->ignore() : e->accept(); }
    };
    Busy window;
    window.show();
    dialogs().answer(platform::Answer::Yes);
    // Only endProgram and the key are set, so the default hooks close the windows and start the
    // setup.
    ProgramUpdateHooks refusing;
    refusing.endProgram = [this] { ++recorder.ended; };
    refusing.publicKey = recorder.signer.publicKey;
    EXPECT_EQ(ProgramUpdate(refusing).run(), ProgramUpdate::Outcome::WindowsRefused);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(QFile::exists(marker));

    // Once the window accepts the close, the same hooks start the setup and end the program.
    window.refuse = false;
    dialogs().answer(platform::Answer::Yes);
    EXPECT_EQ(ProgramUpdate(refusing).run(), ProgramUpdate::Outcome::Started);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(recorder.ended, 1);
    // The marker may appear only after run returns, so it is polled while events are processed,
    // for at most 10 s.
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(marker) && waited.elapsed() < 10000) platform::waitEvents(20);
    EXPECT_TRUE(QFile::exists(marker));
}

// The version check's Yes is the one way in: help is part of the program and starts no update.
TEST_F(ProgramUpdateTest, ReachedFromTheVersionCheckOnly) {
    // A recording shell stands in, so opening help and URLs is observed rather than done.
    platform::Scoped<platform::RecordingShell> opened(platform::services().shell);
    installProgramUpdate(nullptr, recorder.hooks());
    serveSetup(setupBytes(100000));

    // Showhelp for topic 1 opens help only: no dialog, no URL and no update.
    data::Showhelp({}, nullptr, 1);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(opened->urlsOpened().empty());
    EXPECT_EQ(recorder.started.size(), 0);
    ASSERT_EQ(opened->helpOpened().size(), 1u);
    EXPECT_EQ(opened->helpOpened()[0].topic, 1);

    // Two queued Yes answers: the first to the new-version question, the second to starting the
    // downloaded setup.
    server.route("/update/new/mirversion.txt", TestHttpResponse::text("7.0"));
    dialogs().answer(platform::Answer::Yes);  // there is a new version
    dialogs().answer(platform::Answer::Yes);  // start it
    EXPECT_EQ(data::checkNewVersion().result, data::UpdateCheck::Result::Accepted);
    EXPECT_EQ(recorder.started.size(), 1);
    EXPECT_EQ(recorder.ended, 1);
}

}  // namespace

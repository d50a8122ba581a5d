/*
 * Tests that SettingsStore's static calls read and write the INI file named by
 * platform::services().settingsFile, which each test points at a temporary a.ini through a Scoped
 * setting held by the fixture. Keys match without regard to case and are stored under the Settings
 * group, so plain QSettings readers of the same file check what landed on disk. A key written by
 * hand with capitals is found and changed in place. A nested Scoped switches the store to another
 * file until it ends.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <optional>

#include "platform/services.h"
#include "platform/settingsstore.h"

namespace {

class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Emplaced only after the temporary folder proves valid, so no test touches whatever file
        // the setting named before.
        file_.emplace(platform::services().settingsFile, dir_.filePath(QStringLiteral("a.ini")));
    }
    void TearDown() override { file_.reset(); }
    QTemporaryDir dir_;
    std::optional<platform::Scoped<QString>> file_;
};

TEST_F(SettingsStoreTest, KeysAreComparedWithoutCaseAndWritesReachTheFileAtOnce) {
    using platform::SettingsStore;
    SettingsStore::setValue(QStringLiteral("Host.Quotes.US"), QStringLiteral("127.0.0.1:8080"));
    EXPECT_EQ(SettingsStore::value(QStringLiteral("host.quotes.us"), QString()),
              QStringLiteral("127.0.0.1:8080"));
    EXPECT_TRUE(SettingsStore::contains(QStringLiteral("HOST.QUOTES.US")));

    // Another reader of the file (a second program, a crash right now) already sees it.
    QSettings other(dir_.filePath(QStringLiteral("a.ini")), QSettings::IniFormat);
    // Written as "Host.Quotes.US", the key lands in lower case under Settings, and a separate
    // QSettings opened afterwards already sees it.
    EXPECT_EQ(other.value(QStringLiteral("Settings/host.quotes.us")).toString(),
              QStringLiteral("127.0.0.1:8080"));

    SettingsStore::remove(QStringLiteral("host.QUOTES.us"));
    QSettings after(dir_.filePath(QStringLiteral("a.ini")), QSettings::IniFormat);
    EXPECT_FALSE(after.contains(QStringLiteral("Settings/host.quotes.us")));
    EXPECT_EQ(SettingsStore::value(QStringLiteral("host.quotes.us"), QStringLiteral("none")),
              QStringLiteral("none"));
}

TEST_F(SettingsStoreTest, AKeyWrittenByHandWithCapitalsIsFoundChangedAndRemoved) {
    using platform::SettingsStore;
    {
        QSettings hand(dir_.filePath(QStringLiteral("a.ini")), QSettings::IniFormat);
        // Capitals on disk, as a person editing the INI might write them; the lower-case lookups
        // below must still find these lines.
        hand.setValue(QStringLiteral("Settings/AmiBrokerBridge"), QStringLiteral("/opt/bridge"));
        hand.setValue(QStringLiteral("Settings/ForexTickFile"), QStringLiteral("/tmp/ticks.txt"));
    }
    EXPECT_EQ(SettingsStore::value(QStringLiteral("amibrokerbridge"), QString()),
              QStringLiteral("/opt/bridge"));
    EXPECT_TRUE(SettingsStore::contains(QStringLiteral("forextickfile")));

    // A change lands on the user's own line, not on a second key beside it.
    SettingsStore::setValue(QStringLiteral("forextickfile"), QStringLiteral("/tmp/other.txt"));
    QSettings after(dir_.filePath(QStringLiteral("a.ini")), QSettings::IniFormat);
    after.beginGroup(QStringLiteral("Settings"));
    // Still two keys with their original capitals: the change rewrote ForexTickFile rather than
    // adding a lower-case twin.
    EXPECT_EQ(after.childKeys(), (QStringList{"AmiBrokerBridge", "ForexTickFile"}));
    EXPECT_EQ(after.value(QStringLiteral("ForexTickFile")).toString(),
              QStringLiteral("/tmp/other.txt"));

    SettingsStore::remove(QStringLiteral("AMIBROKERBRIDGE"));
    EXPECT_FALSE(SettingsStore::contains(QStringLiteral("amibrokerbridge")));
}

TEST_F(SettingsStoreTest, AnotherFileIsReadFromItsOwnValues) {
    using platform::SettingsStore;
    SettingsStore::setValue(QStringLiteral("Name"), QStringLiteral("first"));
    {
        QSettings b(dir_.filePath(QStringLiteral("b.ini")), QSettings::IniFormat);
        b.setValue(QStringLiteral("Settings/name"), QStringLiteral("second"));
    }
    {
        // While this Scoped lives, lookups go to b.ini's own "second"; once it ends, a.ini's
        // "first" comes back.
        platform::Scoped<QString> b(platform::services().settingsFile,
                                    dir_.filePath(QStringLiteral("b.ini")));
        EXPECT_EQ(SettingsStore::value(QStringLiteral("name"), QString()),
                  QStringLiteral("second"));
    }
    EXPECT_EQ(SettingsStore::value(QStringLiteral("name"), QString()), QStringLiteral("first"));
}

}  // namespace

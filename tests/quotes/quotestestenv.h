#pragma once

#include <QFile>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/hosts.h"
#include "data/settings.h"
#include "platform/http.h"
#include "platform/services.h"
#include "platform/textfile.h"
#include "testenv.h"
#include "testhttpserver.h"

// Every server host points at a local test server; a second of the time-outs lasts 50 ms; the
// settings are the program's defaults with logging on.
class QuotesTestEnv : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        ASSERT_TRUE(server.start());
        for (data::Host h : kAllHosts)
            data::saveSetting(QString::fromLatin1(data::hostSetting(h).key), server.url(QString()));
        data::Globals& s = data::g();
        data::Settings prefs = data::settings();
        s.edition = data::kEditionVelkaron;
        s.appTitle = QStringLiteral("Velkaron");
        prefs.quoteRegion = QStringLiteral("US");
        prefs.requestTimeout = 30;
        prefs.requestRetries = 2;
        prefs.requestDelayMs = 125;
        prefs.useRequestDelay = false;
        prefs.logToFile = -1;
        data::storeSettings(prefs);
    }
    void clearHost(data::Host h) {
        data::saveSetting(QString::fromLatin1(data::hostSetting(h).key), QString());
    }
    QString log() const {
        QString text;
        (void)platform::readTextFile(data::logFilePath(), &text);  // no log yet: no lines
        return text;
    }
    int logCount(const QString& start) const {
        int n = 0;
        for (const QString& line : platform::splitLines(logText()))
            if (line.startsWith(start)) ++n;
        return n;
    }

    static constexpr data::Host kAllHosts[] = {
        data::Host::OwnQuoteServer, data::Host::QuotesUS,   data::Host::QuotesUK,
        data::Host::QuotesAU,       data::Host::QuotesSG,   data::Host::QuotesHK,
        data::Host::QuotesIT,       data::Host::QuotePages, data::Host::QuotePagesSG,
        data::Host::GoogleFinance,  data::Host::MakerSite,  data::Host::ProductSite};

    // Watchdogs of a second and more per request, so a loaded machine never times out a request a
    // test expects answered.
    platform::Scoped<int> second_{platform::services().httpSecondMs, 50};
    TestHttpServer server;
};

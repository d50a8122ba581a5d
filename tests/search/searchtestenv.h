#pragma once

#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <vector>

#include "data/globals.h"
#include "data/hosts.h"
#include "data/settings.h"
#include "platform/services.h"
#include "testenv.h"
#include "testhttpserver.h"

// One local server stands for every host of the search; each host gets a path prefix of its
// own ("/us", "/sg", ...), so a request shows which host it went to. Logging is on, the stop
// flag is set as after a finished run, and a second of the watchdog lasts 50 ms.
class SearchTestEnv : public TestEnv {
  protected:
    struct HostPrefix {
        data::Host host;
        const char* prefix;
    };
    static constexpr HostPrefix kHosts[] = {
        {data::Host::QuotesUS, "/us"},       {data::Host::QuotesAU, "/au"},
        {data::Host::QuotesSG, "/sg"},       {data::Host::QuotesUK, "/uk"},
        {data::Host::MakerSite, "/maker"},   {data::Host::OwnQuoteServer, "/own"},
        {data::Host::SymbolLookup, "/look"},
    };

    void SetUp() override {
        TestEnv::SetUp();
        ASSERT_TRUE(server.start());
        for (const HostPrefix& h : kHosts)
            data::saveSetting(QString::fromLatin1(data::hostSetting(h.host).key),
                              server.url(QString::fromLatin1(h.prefix)));
        data::editSettings([&](data::Settings& v) {
            v.quoteRegion = QStringLiteral("US");
            v.logToFile = -1;
        });
    }

    // The targets as sent (percent-encoding kept), in order.
    QStringList targets() const {
        QStringList out;
        for (const TestHttpRequest& r : server.requests()) out << QString::fromLatin1(r.target);
        return out;
    }
    int requestsWithAgent(const QByteArray& agent) const {
        int n = 0;
        for (const TestHttpRequest& r : server.requests())
            if (r.header("user-agent") == agent) ++n;
        return n;
    }
    // A query value of a sent target, fully decoded.
    static QString queryValue(const QString& target, const QString& key) {
        const QUrlQuery q(target.mid(target.indexOf(QLatin1Char('?')) + 1));
        return q.queryItemValue(key, QUrl::FullyDecoded);
    }

    platform::Scoped<int> second_{platform::services().httpSecondMs, 50};
    TestHttpServer server;
};

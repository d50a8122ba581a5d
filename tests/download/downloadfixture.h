#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <functional>
#include <map>
#include <set>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/hosts.h"
#include "data/programdb.h"
#include "data/settings.h"
#include "download/autodownload.h"
#include "platform/database.h"
#include "platform/events.h"
#include "platform/http.h"
#include "platform/services.h"
#include "platform/textfile.h"
#include "testenv.h"
#include "testhttpserver.h"

// A program folder with the installed database and four local quote servers, one per endpoint
// pass: the own quote server (pass 1, and the quote pages of the symbol check), the regional
// endpoint (pass 2 and re-fetches), the first and the second alternative endpoint (passes 3, 4).
// Each answers every requested symbol as the test's script says for that pass.
class DownloadTest : public TestEnv {
  protected:
    enum class Reply { Found, Missing, Rejected };

    void SetUp() override {
        TestEnv::SetUp();
        for (TestHttpServer* s : {&own_, &regional_, &again_, &again2_}) ASSERT_TRUE(s->start());
        own_.routeHandler("/x7715b/own.asp",
                          [this](const TestHttpRequest& r) { return answer(1, r); });
        regional_.routeHandler("/d/quotes.csv",
                               [this](const TestHttpRequest& r) { return answer(2, r); });
        again_.routeHandler("/d/quotes.csv",
                            [this](const TestHttpRequest& r) { return answer(3, r); });
        again2_.routeHandler("/d/quotes.csv",
                             [this](const TestHttpRequest& r) { return answer(4, r); });
        own_.routeHandler("/q", [this](const TestHttpRequest& r) {
            const QString symbol = r.query.section(QLatin1Char('&'), 0, 0).mid(2);
            checked_.push_back(symbol);
            const auto it = renames_.find(symbol);
            if (it == renames_.end()) return TestHttpResponse::html("<html>no news</html>");
            return TestHttpResponse::html(
                "<html>It has changed to <a href=\"/q?s=" + it->second.toLatin1() + "\">" +
                it->second.toLatin1() + "</a></html>");
        });

        prepareProgram();
    }

    // Another case in the same test: a new program folder and settings, nothing recorded yet.
    void freshCase() {
        TestEnv::TearDown();
        QDir(dir_.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir_.path()));
        TestEnv::SetUp();
        script_.clear();
        renames_.clear();
        emptyAnswer_.clear();
        onRequest_ = nullptr;
        for (auto& r : requested_) r.clear();
        checked_.clear();
        prepareProgram();
    }

    void prepareProgram() {
        installDatabase();
        {
            platform::Database db;
            ASSERT_TRUE(data::openProgramDatabase(db).ok());
            data::upgradeSchema(db);
        }
        const std::pair<data::Host, TestHttpServer*> hosts[] = {
            {data::Host::OwnQuoteServer, &own_}, {data::Host::QuotesUS, &regional_},
            {data::Host::QuotesHK, &again_},     {data::Host::QuotesIT, &again2_},
            {data::Host::QuotePages, &own_},     {data::Host::MakerSite, &own_},
            {data::Host::GoogleFinance, &own_},  {data::Host::ProductSite, &own_}};
        for (const auto& [host, server] : hosts)
            data::saveSetting(QString::fromLatin1(data::hostSetting(host).key),
                              server->url(QString()));
        const data::Settings& g = data::settings();
        data::editSettings([&](data::Settings& s) {
            s.quoteRegion = QStringLiteral("US");
            s.requestTimeout = 30;
            s.requestRetries = 1;
            s.requestDelayMs = 125;
            s.useRequestDelay = false;
            s.logToFile = -1;
            s.rejectZeroVolume = true;
            s.prnOpenInterest = QStringLiteral("0");
            s.prnExtension = QStringLiteral("PRN");
            s.currentList = 1;
            s.listNames[1] = QStringLiteral("Main");
        });
        // One format on: the one-file PRN export, whose copy shows the end of a run.
        data::editSettings([&](data::Settings& s) {
            s.usePrn = true;
            s.folderPrn = dir_.filePath(QStringLiteral("prn")) + QLatin1Char('/');
        });
        QDir().mkpath(g.folderPrn);
    }

    // A symbol in the given lists; a null name or symbol is stored as Null.
    void addSymbol(const QString& symbol, std::initializer_list<int> lists,
                   const QString& name = QStringLiteral("stored name")) {
        platform::Database db;
        ASSERT_TRUE(data::openProgramDatabase(db).ok());
        QStringList columns{QStringLiteral("codeyahoo"), QStringLiteral("naamyahoo")};
        platform::DbParams values{
            symbol.isNull() ? platform::DbParam(platform::kNull) : platform::DbParam(symbol),
            name.isNull() ? platform::DbParam(platform::kNull) : platform::DbParam(name)};
        for (int n : lists) {
            columns << QStringLiteral("list%1").arg(n);
            values.push_back(true);
        }
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO fondsen (%1) VALUES (%2)")
                                .arg(columns.join(','), marks.join(',')),
                            values)
                        .ok());
    }

    // The first column of a table, sorted.
    static std::set<QString> column(const QString& sql) {
        platform::Database db;
        EXPECT_TRUE(data::openProgramDatabase(db).ok());
        std::set<QString> out;
        for (const platform::DbRow& row : db.query(sql)) out.insert(row.text(0));
        return out;
    }
    static std::set<QString> table(const char* name) {
        return column(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(name));
    }

    // The symbols each pass requested, in request order.
    std::vector<QString> requested(int pass) const { return requested_[pass]; }

    // The script: a symbol's reply in pass 1 to 4 (found unless set).
    void reply(const QString& symbol, std::initializer_list<std::pair<int, Reply>> passes) {
        for (const auto& [pass, r] : passes) script_[symbol][pass] = r;
    }

    static TestHttpResponse quoteLines(const std::vector<std::pair<QString, Reply>>& symbols) {
        QByteArray body;
        for (const auto& [symbol, r] : symbols) {
            if (r == Reply::Missing) continue;
            const QByteArray s = symbol.toLatin1();
            const QByteArray prices = r == Reply::Found ? "10.5,11,10" : "0,0,0";
            body += "\"" + s + "\",\"3/14/2041\",\"4:00pm\"," + prices +
                    ",10.75,12000,\"NYSE\",\"Name of " + s + "\"\r\n";
        }
        return TestHttpResponse::text(body);
    }

    TestHttpResponse answer(int pass, const TestHttpRequest& r) {
        const QStringList symbols = r.query.section(QLatin1Char('&'), 0, 0)
                                        .mid(2)
                                        .split(QLatin1Char('+'), Qt::SkipEmptyParts);
        std::vector<std::pair<QString, Reply>> replies;
        for (const QString& s : symbols) {
            requested_[pass].push_back(s);
            const auto it = script_.find(s);
            Reply rep = Reply::Found;
            if (it != script_.end() && it->second.count(pass)) rep = it->second.at(pass);
            replies.emplace_back(s, rep);
        }
        if (onRequest_) onRequest_(pass);
        if (emptyAnswer_.count(pass)) return TestHttpResponse::text("");
        return quoteLines(replies);
    }

    QString readFile(const QString& file) const {
        QString text;
        (void)platform::readTextFile(file, &text);
        return text;
    }
    bool prnCopyMade() const {
        return !QDir(data::settings().folderPrn).entryList(QDir::Files).isEmpty();
    }

    // Watchdogs and time-outs of a second last 50 ms.
    platform::Scoped<int> second_{platform::services().httpSecondMs, 50};
    TestHttpServer own_, regional_, again_, again2_;
    std::map<QString, std::map<int, Reply>> script_;
    std::map<QString, QString> renames_;  // the symbol check's answers: old -> new
    std::set<int> emptyAnswer_;           // passes whose endpoint answers nothing
    std::function<void(int pass)> onRequest_;
    std::vector<QString> requested_[5];
    std::vector<QString> checked_;
};

#pragma once

#include <QStringList>
#include <string>
#include <vector>

#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/programdb.h"
#include "platform/database.h"
#include "platform/textfile.h"
#include "testenv.h"

// The installed database with the start-up upgrade applied, a connection of the test's own to
// look at the tables, and logging on so that log lines can be checked.
class ClsDataTest : public TestEnv {
  public:
    // Rows as plain strings, so that a failing comparison prints them readably.
    using Rows = std::vector<std::string>;

  protected:
    void SetUp() override {
        TestEnv::SetUp();
        installDatabase();
        ASSERT_TRUE(data::openProgramDatabase(check_).ok());
        data::upgradeSchema(check_);
        data::editSettings([&](data::Settings& s) { s.logToFile = 1; });
    }
    void TearDown() override {
        check_.close();
        TestEnv::TearDown();
    }

    void exec(const QString& sql, const platform::DbParams& params = {}) {
        platform::Status st = check_.exec(sql, params);
        ASSERT_TRUE(st.ok()) << st.description().toStdString();
    }

    // Every row of the query, its columns joined by "|" (Null as empty text).
    Rows rows(const QString& sql, const platform::DbParams& params = {}) {
        platform::Status st;
        Rows out;
        for (const platform::DbRow& r : check_.query(sql, params, &st)) {
            QStringList cols;
            for (int i = 0; i < r.size(); ++i) cols << r.text(i);
            out.push_back(cols.join(QLatin1Char('|')).toStdString());
        }
        EXPECT_TRUE(st.ok()) << st.description().toStdString();
        return out;
    }

    // A statement that the database refuses from now on, to see how a failure is handled.
    void refuse(const QString& table, const QString& action) {
        exec(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 BEGIN "
                            "SELECT RAISE(ABORT, 'refused'); END")
                 .arg(table, action));
    }

    platform::Database check_;
};

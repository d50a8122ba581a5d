#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>

#include "../export/metastockenv.h"
#include "data/globals.h"
#include "download/writing.h"
#include "export/bulkfiles.h"
#include "exportfolders.h"

// The writing step's test ground: the MetaStock root, the program database, an export folder
// per format (every format off), the run's bulk files with their headers and its Vision 2000
// and Vikingen files, logging on.
class WritingEnv : public MetaStockEnv {
  protected:
    void SetUp() override {
        MetaStockEnv::SetUp();
        data::editSettings([&](data::Settings& s) { s.useMetastock = false; });
        useExportFolders(QDir(dir_.path()));
        newRunFiles();
        context.status = [this](const QString& text) { statuses << text; };
        context.symbolsQueued = 7;
        context.run = &runState;
    }
    void TearDown() override {
        xport::closeBulkFiles(runState, xport::BulkFamily::CurrentQuotes);
        MetaStockEnv::TearDown();
    }

    // The files a run's first pass makes.
    void newRunFiles() {
        ASSERT_TRUE(xport::startBulkFiles(runState, xport::BulkWriter::CurrentQuotes));
        context.files.vision = xport::newVisionFile(runState, false);
        context.files.vikingen = xport::newVikingenFile(runState, false);
        ASSERT_FALSE(context.files.vision.isEmpty());
        ASSERT_FALSE(context.files.vikingen.isEmpty());
    }

    QString exportFolder(const char* name) const { return exportFolderIn(QDir(dir_.path()), name); }
    static QByteArray bytes(const QString& path) { return fileBytes(path); }
    static void put(const QString& path, const QByteArray& content) {
        ASSERT_TRUE(putFile(path, content));
    }

    // A snapshot row.
    static quotes::QuoteRow row(const QString& symbol, const QString& name, qint32 date,
                                double open, double high, double low, double close, double volume,
                                const QString& time = QStringLiteral("17:35")) {
        quotes::QuoteRow r;
        r.symbol = symbol;
        r.name = name;
        r.date = date;
        r.time = time;
        r.open = open;
        r.high = high;
        r.low = low;
        r.last = close;
        r.volume = volume;
        return r;
    }
    // A batch with the rows in its first slots.
    static download::QuoteRows batch(std::initializer_list<quotes::QuoteRow> found) {
        download::QuoteRows rows;
        size_t i = 0;
        for (const quotes::QuoteRow& r : found) rows[i++] = r;
        return rows;
    }

    download::WriteContext context;
    QStringList statuses;
};

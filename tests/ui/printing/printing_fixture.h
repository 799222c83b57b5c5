/*
 * Gives the printing tests a filled program folder and database, and stands between the printing
 * code and the screen or printer. SetUp copies the template folders, loads the rows and then
 * points the global hooks at lambdas that write into the fixture's members, so a test runs a
 * command and afterwards reads infos, reports, previews or printed. The lambdas hold the fixture's
 * address, so TearDown has to put default hooks back before the fixture is gone.
 */
#pragma once
// A program folder with the delivered print styles (rows and template files),
// two saved receipts, and the printing hooks recording instead of showing.
#include "core/auth/authority.h"
#include "core/db/connection_pool.h"
#include "ui/state/app.h"
#include "support/test_databases.h"
#include "ui/printing/printing_hooks.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace printing_test {

inline QString DataDir()
{
    return QStringLiteral(VELTRIM_SQL_DIR "/..");
}

inline QVariant Scalar(const QString& sql)
{
    PooledConnection con = App().database.data();
    return con->scalar(sql);
}

// A failed open ends only this helper; the calling test goes on.
inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Takes only the files directly in the folder. QFile::copy does not overwrite, so a file that
// already exists in the target keeps its content.
inline void CopyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + "/" + name, to + "/" + name);
}

class PrintingFixture : public ::testing::Test {
protected:
    TestDatabases dbs;
    QStringList infos;      // messages shown with the information box
    QStringList questions;  // questions asked (answered with answer)
    QStringList reports;    // reports of multi-row operations
    bool answer = true;
    int previews = 0;
    // Shares ownership of the job, so its pages and problems can still be read after the command
    // has returned.
    std::shared_ptr<report::ReportJob> lastPreview;
    QVector<report::PreparedReport> printed;
    QStringList designed;

    void SetUp() override
    {
        CopyFolder(DataDir() + "/Print_bak", dbs.appDir() + "/Print_bak");
        CopyFolder(DataDir() + "/Print", dbs.appDir() + "/Print");
        QFile rows(DataDir() + "/sql/printcfg_rows.sql");
        ASSERT_TRUE(rows.open(QIODevice::ReadOnly));
        // The delivered style rows (kept whether or not the delivered database already has them).
        dbs.execData(QString::fromUtf8(rows.readAll()).replace("INSERT INTO", "INSERT OR IGNORE INTO"));
        dbs.execData("insert or ignore into xt_tablekey(tablename,maxkey) values ('pr_printcfg',2);");
        App().session.rightsClass = kAdministratorRights;
        // The apostrophe tests quoting: the log entry of a print has to carry this name unbroken.
        App().session.operatorName = QStringLiteral("O'Hara");
        App().settings.companyName = QStringLiteral("杭州示例贸易有限公司");
        // The lines add up to the saved totals: 2 × 50 + 1 × 25.5 = 125.5 for receipt 7. Tests
        // count prints from the starting printqty values, 2 for receipt 7 and 0 for receipt 8, so
        // changing them shifts many expected numbers.
        dbs.execData(
            "insert into ss_sale(saleid,billcode,billdate,kh_name,op_name,totalamt,totalqty,cnamt,printqty)"
            " values (7,'SK-0007','2024-03-05','甲公司','王小明',125.5,3,'壹佰贰拾伍元伍角',2),"
            " (8,'SK-0008','2024-11-20','乙公司','王小明',10,1,'壹拾元整',0);"
            "insert into ss_saledetail(saledetailid,saleid,tablecode,name,qty,price,amt,unit_name) values"
            " (11,7,'G1','办公桌',2,50,100,'张'),(12,7,'G2','台灯',1,25.5,25.5,'个'),(13,8,'G3','订书机',1,10,10,'个');");

        PrintingHooks& h = PrintingUi();
        h.info = [this](const QString& t, QWidget*) { infos << t; };
        h.question = [this](const QString& t, QWidget*) {
            questions << t;
            return answer;
        };
        h.report = [this](const QString& t, QWidget*) { reports << t; };
        h.preview = [this](std::shared_ptr<report::ReportJob> job, QWidget*) {
            ++previews;
            lastPreview = std::move(job);
        };
        h.print = [this](const report::PreparedReport& r, const QString&) {
            printed << r;
            return Outcome::ok();
        };
        h.design = [this](const QString& path, const report::ReportData&, QWidget*) {
            designed << path;
            return Outcome::ok();
        };
    }
    void TearDown() override { PrintingUi() = PrintingHooks{}; }
};

// Every text of a prepared job, page by page.
inline QStringList PageTexts(const report::PreparedPage& page)
{
    QStringList texts;
    for (const report::PreparedItem& item : page.items)
        if (!item.text.isEmpty())
            texts << item.text;
    return texts;
}

} // namespace printing_test

/*
 * Fills the settings and the receipt defaults from the database through LoadRows. The settings
 * come from key and value rows that overwrite matching fields, then from the company row; a number
 * that cannot be used throws in the helpers, and ReadSettings turns the exception into a failed
 * Outcome. The receipt defaults have no way to report an error: whatever cannot be found leaves
 * its field empty or at its fallback.
 */
#include "core/state/settings.h"

#include "core/db/load_rows.h"
#include "core/state/app_state.h"

#include <stdexcept>

namespace {

// A whole decimal number, as the settings store them.
bool ParseWhole(const QString& text, int& value)
{
    // toInt gives 0 on failure, so the result passes through v and value is written only on
    // success. " 20 " yields 20; an empty text, "2.5" or a number beyond int fails.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

int WholeOrThrow(const QString& key, const QString& text)
{
    int v = 0;
    if (!ParseWhole(text, v))
        throw std::invalid_argument(("'" + text + "' is not a whole number (setting " + key + ")").toStdString());
    return v;
}

// The rows of xt_accountset (typeflag 0) into s; throws at a number that is not
// whole, and with the cause when the rows cannot be read.
void ReadSettingRows(const Database& db, const QString& versionText, Settings& s)
{
    RowSet settings;
    if (const LoadTotals loaded =
            LoadRows(db, settings, QueryMode::Plain, QStringLiteral("xt_accountset a"),
                     QStringLiteral("cfgkey,cfgvalues"), QStringLiteral("accountsetid desc"), false, {}, 1,
                     QStringLiteral("typeflag=0"));
        !loaded.ok)
        throw std::runtime_error(loaded.error.toStdString());
    // Rows come from the highest key down and every match overwrites, so a key
    // stored twice ends with the value of its row with the lowest key.
    for (int r = 0; r < settings.rowCount(); ++r) {
        const QString key = settings.text(r, QStringLiteral("cfgkey"));
        const QString value = settings.text(r, QStringLiteral("cfgvalues"));
        // Keys are compared exactly and unknown ones are skipped. For the flags any whole number
        // but 0 means on, so "-1" counts as on.
        if (key == u"pagesize")
            s.pageSize = WholeOrThrow(key, value);
        else if (key == u"softname")
            s.softName = value;
        else if (key == u"amtminus")
            s.amtMinus = WholeOrThrow(key, value) != 0;
        else if (key == u"amtunit")
            s.amtUnit = value;
        else if (key == u"amtpoint") {
            // Text that is no whole number gives 2 here instead of stopping the read.
            int v = 0;
            s.amtPoint = ParseWhole(value, v) ? v : 2;
        } else if (key == u"printfixed")
            s.printFixed = WholeOrThrow(key, value) != 0;
        else if (key == u"repeatprint")
            s.repeatPrint = WholeOrThrow(key, value) != 0;
        else if (key == u"lower2upper")
            s.lower2Upper = WholeOrThrow(key, value) != 0;
        else if (key == u"editbillcode")
            s.editBillCode = WholeOrThrow(key, value) != 0;
        else if (key == u"editbilldate")
            s.editBillDate = WholeOrThrow(key, value) != 0;
        else if (key == u"timeserver" && !value.trimmed().isEmpty())
            s.timeServer = value.trimmed();
        else if (key == u"backupkeep") {
            // Zero, a negative or an unreadable number leaves backupsKept as it was and does not
            // throw.
            int v = 0;
            if (ParseWhole(value, v) && v > 0)
                s.backupsKept = v;
        } else if (key == u"website" && !value.trimmed().isEmpty())
            SetWebSite(s, versionText, value.trimmed());
    }
}

} // namespace

// The settings rows are read first, and a failure there returns before the company fields are
// touched.
Outcome ReadSettings(const Database& db, const QString& versionText, Settings& s)
{
    try {
        ReadSettingRows(db, versionText, s);
    } catch (const std::exception& unreadable) {
        return Outcome::failed(QString::fromUtf8(unreadable.what()));
    }

    RowSet company;
    if (const LoadTotals loaded = LoadRows(db, company, QueryMode::Plain, QStringLiteral("xt_userinfo a"),
                                           QStringLiteral("*"), QStringLiteral("userinfoid desc"));
        !loaded.ok)
        return Outcome::failed(loaded.error);
    // With the descending order, row 0 has the highest userinfoid. Without any row all six fields
    // are emptied, so s keeps no company data from an earlier read.
    const bool found = company.rowCount() > 0;
    auto field = [&](const char* column) { return found ? company.text(0, QLatin1String(column)) : QString(); };
    s.companyName = field("username");
    s.linkman = field("linkman");
    s.phone = field("phone");
    s.fax = field("fax");
    s.adr = field("adr");
    s.zip = field("zip");
    return Outcome::ok();
}

ReceiptDefaults ReadReceiptDefaults(const Database& db, const QString& operatorName)
{
    ReceiptDefaults s;
    try {
        RowSet rows;
        // Each default that cannot be read (logged) stays empty; the others are still read.
        static_cast<void>(LoadRows(db, rows, QueryMode::Plain, QStringLiteral("aa_chargetype a"),
                                   QStringLiteral("top 1 name"), QStringLiteral("defaultflag asc,name asc"), false, {},
                                   1, QStringLiteral("defaultflag=1 and useflag=0")));
        s.payMethod = rows.rowCount() > 0 ? rows.text(0, QStringLiteral("name")) : QString();

        // A role is filled in only when exactly one active staff member holds it.
        auto onlyOne = [&](const char* flag, const QString& fallback) {
            // rows is shared with the query above and loaded anew for each flag. Two active staff
            // marked sk_flag give a rowCount of 2, so the payee falls back to the operator; a
            // single one gives that person's name.
            static_cast<void>(LoadRows(db, rows, QueryMode::Plain, QStringLiteral("aa_staff a"), QStringLiteral("name"),
                                       QStringLiteral("name asc"), false, {}, 1,
                                       QLatin1String(flag) + QStringLiteral("=1 and useflag=0")));
            return rows.rowCount() == 1 ? rows.text(0, QStringLiteral("name")) : fallback;
        };
        s.supervisor = onlyOne("zg_flag", {});
        s.accountant = onlyOne("kj_flag", {});
        // Set before the lookup, because an exception in onlyOne is swallowed below and would
        // otherwise leave the payee empty.
        s.payee = operatorName;
        s.payee = onlyOne("sk_flag", operatorName);
    } catch (...) {
    }
    return s;
}

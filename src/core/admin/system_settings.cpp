/*
 * Supplies the allowed values of the numbering rules, works out a rule's example code, and loads
 * and packs the settings and rules. LoadSystemSettings fills two row sets owned by the caller and
 * refreshes the examples; PostNumberingRule corrects a single row and computes its example with
 * the same NumberingExample, so both show the same code for the same rule. SystemSettingsPacket
 * finally gathers the changes of both sets into one packet.
 */
#include "core/admin/system_settings.h"

#include "core/db/database.h"
#include "core/db/load_rows.h"

const QStringList& NumberingDateParts()
{
    // Each entry except "自定义" has a branch in NumberingExample. An entry added here without one
    // would give examples with no date in them.
    static const QStringList parts{"年", "年月", "月年", "年月日", "月日年", "自定义"};
    return parts;
}

const QStringList& NumberingSeparators()
{
    static const QStringList separators{"", "-", "."};
    return separators;
}

const QStringList& NumberingStartNumbers()
{
    static const QStringList numbers{"01", "001", "0001", "00001", "000001", "0000001", "00000001"};
    return numbers;
}

QString NumberingExample(const QString& prefix, const QString& codeType, const QString& separator,
                         const QString& startNo, bool dateSeparator, const QDate& today)
{
    // dateSeparator governs only the gaps inside the date; the separator around the date is used
    // in either case.
    const QString s = dateSeparator ? separator : QString();
    const QString y = today.toString(QStringLiteral("yyyy"));
    const QString m = today.toString(QStringLiteral("MM"));
    const QString d = today.toString(QStringLiteral("dd"));
    QString date;
    if (codeType == u"年")
        date = y;
    else if (codeType == u"年月")
        date = y + s + m;
    else if (codeType == u"月年")
        date = m + s + y;
    else if (codeType == u"年月日")
        date = y + s + m + s + d;
    else if (codeType == u"月日年")
        date = m + s + d + s + y;
    // For 5 March 2031, prefix XS, "年月日", separator "-" and start number 0001, this gives
    // XS-2031-03-05-0001 with dateSeparator and XS-20310305-0001 without. "自定义" leaves the date
    // empty, and the short form XS-0001 avoids a doubled separator.
    return date.isEmpty() ? prefix + separator + startNo : prefix + separator + date + separator + startNo;
}

void PostNumberingRule(RowSet& rules, int row, const QDate& today)
{
    // Date part and start number are corrected before the example is computed, because the example
    // is built from the values then in the row. The separator is taken as it stands.
    if (!NumberingDateParts().contains(rules.text(row, QStringLiteral("codetype"))))
        rules.setValue(row, QStringLiteral("codetype"), QStringLiteral("自定义"));
    if (!NumberingStartNumbers().contains(rules.text(row, QStringLiteral("startno"))))
        rules.setValue(row, QStringLiteral("startno"), QStringLiteral("0001"));
    rules.setValue(row, QStringLiteral("example"),
                   NumberingExample(rules.text(row, QStringLiteral("billmark")), rules.text(row, QStringLiteral("codetype")),
                                    rules.text(row, QStringLiteral("separator")),
                                    rules.text(row, QStringLiteral("startno")),
                                    rules.integer(row, QStringLiteral("dateseparator")) != 0, today));
}

SavePacket SystemSettingsPacket(const RowSet& settings, const RowSet& rules)
{
    SavePacket p;
    p.kind = SavePacket::Kind::Document;
    p.logFlag = 100;
    // Expects the sets as LoadSystemSettings fills them, each going with its own table and key
    // column; swapped, changes would be filed under the wrong table.
    AddDetailChanges(settings, p, QStringLiteral("xt_accountset"), QStringLiteral("accountsetid"));
    AddDetailChanges(rules, p, QStringLiteral("xt_billconfig"), QStringLiteral("billconfigid"));
    return p;
}

bool LoadSystemSettings(const Database& db, RowSet& settings, RowSet& rules)
{
    // Only typeflag 0 is read: the row with the database revision (dbver) has typeflag 1 and so
    // stays out of this set.
    const bool settingsLoaded = LoadRows(db, settings, QueryMode::Plain, QStringLiteral("xt_accountset"),
                                         QStringLiteral("*"), QStringLiteral("remark asc,cfgkey asc"), false, {}, 1,
                                         QStringLiteral("typeflag=0"))
                                    .ok;
    // Loaded even when the settings failed, so the caller still gets whatever could be read.
    const bool rulesLoaded = LoadRows(db, rules, QueryMode::Plain, QStringLiteral("xt_billconfig"), QStringLiteral("*"),
                                      QStringLiteral("billconfigid asc"))
                                 .ok;
    // Each rule's example shows today's code, not the one stored when the
    // rule was last saved; showing it is no change to save.
    if (rulesLoaded && rules.hasColumn(QStringLiteral("example"))) {
        // Read once, so that all rows show the same day even if midnight passes during the loop.
        const QDate today = QDate::currentDate();
        for (int row = 0; row < rules.rowCount(); ++row)
            rules.setValue(row, QStringLiteral("example"),
                           NumberingExample(rules.text(row, QStringLiteral("billmark")),
                                            rules.text(row, QStringLiteral("codetype")),
                                            rules.text(row, QStringLiteral("separator")),
                                            rules.text(row, QStringLiteral("startno")),
                                            rules.integer(row, QStringLiteral("dateseparator")) != 0, today));
        // Without this the refreshed examples would count as edits and go into the next packet. An
        // unknown date part is not corrected here either; it merely shows an example without a
        // date.
        rules.acceptChanges();
    }
    return settingsLoaded && rulesLoaded;
}

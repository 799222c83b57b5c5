#include "core/master/staff_record.h"

#include "core/db/database.h"
#include "core/master/master_list_logic.h"
#include "core/master/record_statements.h"

namespace {

QDate DateOf(const RowSet& rows, int row, const char* column)
{
    const QVariant v = rows.value(row, QString::fromLatin1(column));
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate();
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

QString DateValue(const QDate& date)
{
    return QuotedText(date.toString(QStringLiteral("yyyy-MM-dd")));
}

// The text and date columns of a staff record in their order (code excluded).
struct StaffField {
    const char* column;
    QString StaffRecord::*text = nullptr;
    QDate StaffRecord::*date = nullptr;
};

const StaffField kFields[] = {
    {"name", &StaffRecord::name},
    {"namecode", &StaffRecord::namecode},
    {"phone", &StaffRecord::phone},
    {"birthday", nullptr, &StaffRecord::birthday},
    {"sex", &StaffRecord::sex},
    {"place", &StaffRecord::place},
    {"education", &StaffRecord::education},
    {"professional", &StaffRecord::professional},
    {"school", &StaffRecord::school},
    {"job", &StaffRecord::job},
    {"department_name", &StaffRecord::department},
    {"entrydate", nullptr, &StaffRecord::entrydate},
    {"leavedate", nullptr, &StaffRecord::leavedate},
    {"idcard", &StaffRecord::idcard},
    {"zip", &StaffRecord::zip},
    {"adr", &StaffRecord::adr},
    {"wxcode", &StaffRecord::wxcode},
    {"e_mail", &StaffRecord::email},
    {"qq", &StaffRecord::qq},
    {"remark", &StaffRecord::remark},
};

struct StaffFlag {
    const char* column;
    bool StaffRecord::*flag;
};

const StaffFlag kFlags[] = {
    {"useflag", &StaffRecord::left},        {"loginflag", &StaffRecord::login},
    {"zg_flag", &StaffRecord::supervisor},  {"kj_flag", &StaffRecord::accountant},
    {"sk_flag", &StaffRecord::payee},       {"ywy_flag", &StaffRecord::salesperson},
    {"gly_flag", &StaffRecord::administrator},
};

// The insert lists: texts and dates when given, then every flag and the stamp.
InsertLists StaffLists(const StaffRecord& r, const QDateTime& now, const QString& operatorName)
{
    InsertLists lists;
    for (const StaffField& f : kFields) {
        if (f.text)
            lists.text(f.column, r.*f.text);
        else if ((r.*f.date).isValid())
            lists.bare(f.column, DateValue(r.*f.date));
    }
    for (const StaffFlag& f : kFlags)
        lists.bare(f.column, r.*f.flag ? "1" : "0");
    lists.stamp(now, operatorName);
    return lists;
}

} // namespace

StaffRecord StaffRecord::FromRow(const RowSet& rows, int row)
{
    StaffRecord r;
    if (row < 0 || row >= rows.rowCount())
        return r;
    r.tablecode = rows.text(row, QStringLiteral("tablecode"));
    for (const StaffField& f : kFields) {
        if (f.text)
            r.*f.text = rows.text(row, QString::fromLatin1(f.column));
        else
            r.*f.date = DateOf(rows, row, f.column);
    }
    for (const StaffFlag& f : kFlags)
        r.*f.flag = rows.integer(row, QString::fromLatin1(f.column)) == 1;
    return r;
}

const QStringList& SexChoices()
{
    static const QStringList choices{QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("未知")};
    return choices;
}

const QStringList& EducationChoices()
{
    static const QStringList choices{"小学", "中学", "高中", "技校", "中专", "大专", "本科", "硕士", "博士", "其它"};
    return choices;
}

std::optional<QDate> BirthDateFromIdCard(const QString& number)
{
    const QString n = number.trimmed();
    QString year, month, day;
    if (n.size() == 15) {
        year = "19" + n.mid(6, 2);
        month = n.mid(8, 2);
        day = n.mid(10, 2);
    } else if (n.size() == 18) {
        year = n.mid(6, 4);
        month = n.mid(10, 2);
        day = n.mid(12, 2);
    } else {
        return std::nullopt;
    }
    bool okYear = false, okMonth = false, okDay = false;
    const QDate date(year.toInt(&okYear), month.toInt(&okMonth), day.toInt(&okDay));
    if (!okYear || !okMonth || !okDay || !date.isValid())
        return std::nullopt;
    return date;
}

QString StaffInsertColumns(const StaffRecord& record)
{
    return StaffLists(record, QDateTime(), QString()).columns().chopped(1);
}

QString StaffInsertValues(const StaffRecord& record, const QDateTime& now, const QString& operatorName)
{
    return StaffLists(record, now, operatorName).values().chopped(1);
}

QString StaffUpdateAssignments(const StaffRecord& e, const StaffRecord& l, const QDateTime& now,
                               const QString& operatorName)
{
    AssignmentList list;
    for (const StaffField& f : kFields) {
        if (f.text) {
            list.text(f.column, e.*f.text, l.*f.text);
        } else if (e.*f.date != l.*f.date) {
            list.raw(QString::fromLatin1(f.column) + "="
                     + ((e.*f.date).isValid() ? DateValue(e.*f.date) : QStringLiteral("null")));
        }
        if (QLatin1String(f.column) == QLatin1String("namecode"))
            list.text("tablecode", e.tablecode, l.tablecode);
    }
    for (const StaffFlag& f : kFlags)
        if (e.*f.flag != l.*f.flag)
            list.raw(QString::fromLatin1(f.column) + (e.*f.flag ? "=1" : "=0"));
    return list.withStamp(now, operatorName);
}

SavePacket StaffSavePacket(int key, const StaffRecord& edited, const StaffRecord& loaded, const RowSet& authorities,
                           const QDateTime& now, const QString& operatorName)
{
    const bool isNew = key <= 0;
    SavePacket p;
    p.set("modalflag", "0");
    p.set("billflag", "201");
    p.set("updateflag", isNew ? "1" : "2");
    p.set("m_tbname", "aa_staff");
    p.set("m_fldname", isNew ? StaffInsertColumns(edited) : QString());
    p.set("m_content", isNew ? StaffInsertValues(edited, now, operatorName)
                             : StaffUpdateAssignments(edited, loaded, now, operatorName));
    p.set("m_pkname", "staffid");
    p.set("m_pkid", QString::number(isNew ? 0 : key));
    p.set("m_billcodde", edited.tablecode);
    p.set("m_billid", "3");
    p.set("d_tbcnt", "1");
    p.set("m_checkfld", isNew || edited.tablecode != loaded.tablecode ? "tablecode=" + QuotedText(edited.tablecode)
                                                                      : QStringLiteral("staffid<0"));
    AddDetailChanges(authorities, p, 0, "xt_authoritydetail", "authoritydetailid");
    return p;
}

const QStringList& StaffSearchItems()
{
    static const QStringList items{"模糊查询",       "按员工编号查询", "按员工姓名查询", "按联系电话查询",
                                   "按地址查询",     "按备注查询",     "显示全部"};
    return items;
}

std::optional<SqlCondition> StaffSearchCondition(int item, const QString& text)
{
    static const QVector<QStringList> columns{
        {"a.name", "a.namecode", "a.tablecode", "a.phone", "a.adr", "a.remark"},
        {"a.tablecode"}, {"a.name", "a.namecode"}, {"a.phone"}, {"a.adr"}, {"a.remark"},
    };
    if (item < 0 || item >= StaffSearchItems().size() - 1 || item >= columns.size())
        return std::nullopt;
    if (text.isEmpty())
        return SqlCondition{};
    return ContainsCondition(columns[item], text);
}

LoadTotals LoadAuthorityRows(const Database& db, RowSet& rows, int staffId)
{
    return LoadRows(db, rows, QueryMode::Plain, QStringLiteral("xt_authoritydetail"), QStringLiteral("*"),
                    QStringLiteral("tablecode asc"), false, {}, 1, "staffid=" + QString::number(staffId));
}

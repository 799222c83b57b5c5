/*
 * Reads staff rows into StaffRecord values and turns an edited record into the packet that saves
 * it. The tables kFields and kFlags pair columns with members and drive loading, inserting and
 * updating alike, so an entry added there takes part in all three. The staff code, tablecode, is
 * in neither table and is handled by hand at each step. StaffSavePacket picks the insert or update
 * field list and puts the authority changes into the same packet. The remaining functions supply
 * the dialog's choices, the birth date from a card number and the list's search conditions.
 */
#include "core/master/staff_record.h"

#include "core/db/database.h"
#include "core/master/master_list_logic.h"
#include "core/master/record_statements.h"

namespace {

// Accepts a column that arrives either as a date type or as text; an invalid QDate stands for "no
// date" throughout.
QDate DateOf(const RowSet& rows, int row, const char* column)
{
    const QVariant v = rows.value(row, QString::fromLatin1(column));
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate();
    // Ten characters cut off a time part: "2024-03-05 08:30:00" gives 2024-03-05. Text in another
    // form gives an invalid date.
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

QString DateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The text and date columns of a staff record in their order (code excluded).
struct StaffField {
    // Exactly one of text and date is set in an entry. FromRow takes a null text to mean a date
    // and then uses date unchecked, so an entry with neither would dereference a null member
    // pointer.
    const char* column;
    QString StaffRecord::*text = nullptr;
    QDate StaffRecord::*date = nullptr;
};

// The order here is the order of the fields in a save, and the place of namecode also fixes where
// StaffUpdateFields puts a changed tablecode.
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

// useflag is stored the way left reads: 1 marks a member who has left, 0 one who has not.
const StaffFlag kFlags[] = {
    {"useflag", &StaffRecord::left},        {"loginflag", &StaffRecord::login},
    {"zg_flag", &StaffRecord::supervisor},  {"kj_flag", &StaffRecord::accountant},
    {"sk_flag", &StaffRecord::payee},       {"ywy_flag", &StaffRecord::salesperson},
    {"gly_flag", &StaffRecord::administrator},
};

} // namespace

StaffRecord StaffRecord::FromRow(const RowSet& rows, int row)
{
    // A row out of range yields the defaults, in which login and payee are already true.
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
    // Only the number 1 counts as set; any other value loads as false.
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
    // In the short form the digits 491231 from index 6 become 1949-12-31; the long form has
    // 19491231 in the same place. The other digits have no influence on the result.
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
    // isValid also turns down numbers that parse but name no day, such as month 13 or 30 February.
    if (!okYear || !okMonth || !okDay || !date.isValid())
        return std::nullopt;
    return date;
}

SaveFields StaffInsertFields(const StaffRecord& r, const QDateTime& now, const QString& operatorName)
{
    // Texts and dates when given, then every flag and the stamp.
    SaveFields fields;
    for (const StaffField& f : kFields) {
        // An empty text or invalid date is left out altogether, so its column is not named in the
        // insert.
        if (f.text && !(r.*f.text).isEmpty())
            fields.push_back({QString::fromLatin1(f.column), r.*f.text});
        else if (f.date && (r.*f.date).isValid())
            fields.push_back({QString::fromLatin1(f.column), DateText(r.*f.date)});
    }
    // Flags are written even when false, unlike the texts and dates above.
    for (const StaffFlag& f : kFlags)
        fields.push_back({QString::fromLatin1(f.column), r.*f.flag ? 1 : 0});
    // Only the insert sets startdate; StaffUpdateFields leaves it alone.
    fields.push_back({QStringLiteral("startdate"), RecordDateText(now)});
    fields.push_back({QStringLiteral("updatetime"), RecordDateTimeText(now)});
    fields.push_back({QStringLiteral("updateop"), operatorName});
    return fields;
}

SaveFields StaffUpdateFields(const StaffRecord& e, const StaffRecord& l, const QDateTime& now,
                             const QString& operatorName)
{
    SaveFields fields;
    for (const StaffField& f : kFields) {
        const QString column = QString::fromLatin1(f.column);
        if (f.text) {
            // A text the user cleared is sent as an empty string, so the old value is overwritten.
            if (e.*f.text != l.*f.text)
                fields.push_back({column, e.*f.text});
        } else if (e.*f.date != l.*f.date) {
            // A cleared date is sent as a null value, since an invalid date has no text form.
            fields.push_back({column, (e.*f.date).isValid() ? QVariant(DateText(e.*f.date)) : QVariant()});
        }
        // Tested when the loop reaches namecode, whether or not namecode itself changed, so a new
        // code always follows that position.
        if (column == u"namecode" && e.tablecode != l.tablecode)
            fields.push_back({QStringLiteral("tablecode"), e.tablecode});
    }
    for (const StaffFlag& f : kFlags)
        if (e.*f.flag != l.*f.flag)
            fields.push_back({QString::fromLatin1(f.column), e.*f.flag ? 1 : 0});
    // Because the stamp is added unconditionally, the list is never empty, even when only
    // authority rows changed.
    fields.push_back({QStringLiteral("updatetime"), RecordDateTimeText(now)});
    fields.push_back({QStringLiteral("updateop"), operatorName});
    return fields;
}

SavePacket StaffSavePacket(int key, const StaffRecord& edited, const StaffRecord& loaded, const RowSet& authorities,
                           const QDateTime& now, const QString& operatorName)
{
    // Zero and negative keys both mean a new member; the packet then carries key 0.
    const bool isNew = key <= 0;
    SavePacket p;
    p.kind = SavePacket::Kind::MasterRecord;
    p.logFlag = 201;
    p.write = isNew ? SavePacket::MasterWrite::Insert : SavePacket::MasterWrite::Update;
    p.table = QStringLiteral("aa_staff");
    p.fields = isNew ? StaffInsertFields(edited, now, operatorName) : StaffUpdateFields(edited, loaded, now, operatorName);
    p.keyColumn = QStringLiteral("staffid");
    p.key = isNew ? 0 : key;
    // The code travels here because StaffInsertFields leaves it out; an update also lists it among
    // the fields when it changed.
    p.code = edited.tablecode;
    p.numberingRule = 3;
    // An edit that keeps its code skips the duplicate check.
    p.checkDuplicateCode = isNew || edited.tablecode != loaded.tablecode;
    AddDetailChanges(authorities, p, QStringLiteral("xt_authoritydetail"), QStringLiteral("authoritydetailid"));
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
    // Indexed by the chooser's position, so the lists must stay in the order of StaffSearchItems.
    // The prefix "a." requires the query to give the staff table that alias.
    static const QVector<QStringList> columns{
        {"a.name", "a.namecode", "a.tablecode", "a.phone", "a.adr", "a.remark"},
        {"a.tablecode"}, {"a.name", "a.namecode"}, {"a.phone"}, {"a.adr"}, {"a.remark"},
    };
    // Seven items face six column lists: item 6, the last, fails the second test and returns
    // nullopt, and this happens before the text is looked at.
    if (item < 0 || item >= StaffSearchItems().size() - 1 || item >= columns.size())
        return std::nullopt;
    if (text.isEmpty())
        return SqlCondition{};
    return ContainsCondition(columns[item], text);
}

LoadTotals LoadAuthorityRows(const Database& db, RowSet& rows, int staffId)
{
    // staffId is an int, so it can join the filter without quoting.
    return LoadRows(db, rows, QueryMode::Plain, QStringLiteral("xt_authoritydetail"), QStringLiteral("*"),
                    QStringLiteral("tablecode asc"), false, {}, 1, "staffid=" + QString::number(staffId));
}

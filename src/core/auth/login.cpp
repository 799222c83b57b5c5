#include "core/auth/login.h"

#include "core/auth/authority.h"
#include "core/auth/passwords.h"
#include "core/auth/workstation_token.h"
#include "core/db/connection_pool.h"
#include "core/db/error_log.h"
#include "core/db/load_rows.h"
#include "core/db/record_writes.h"
#include "core/state/app_state.h"

#include <QStringList>
#include <stdexcept>

namespace {

const QString kStaffTable = QStringLiteral("aa_staff");
const QString kRememberTable = QStringLiteral("xt_userloginpwd");
const QString kSaveFailed = QStringLiteral("保存失败！");

// The name ends up inside a quoted SQL literal, so it must go through SqlQuote.
QString NameCondition(const QString& name)
{
    return "name='" + SqlQuote(name) + "'";
}

// The operator who may log in under name: allowed to log in and not disabled.
QString LoginCondition(const QString& name)
{
    return NameCondition(name) + " and loginflag=1 and useflag=0";
}

// Any number but 0 counts as set, so 1 and -1 both do. A value that is no number falls back to
// toBool: "true" is set, while "false", an empty text or a missing value is not.
bool Flag(const QVariant& value)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number != 0 : value.toBool();
}

// Candidates for a login under name; empty when the query failed (already logged).
RowSet LoginCandidates(const Database& db, const QString& name)
{
    RowSet rows;
    if (!LoadRows(db, rows, QueryMode::Plain, kStaffTable, QStringLiteral("*"), QStringLiteral("name asc"), false, {}, 1,
                  LoginCondition(name))
             .ok)
        rows.close();
    return rows;
}

// The operator fields of the session from row r, then the authority codes of
// an operator who is no administrator.
void TakeOperator(const Database& db, const RowSet& rows, int r, Session& session)
{
    Session s = session;
    s.operatorName = rows.text(r, QStringLiteral("name"));
    s.rightsClass = Flag(rows.value(r, QStringLiteral("gly_flag"))) ? kAdministratorRights : kOtherRights;
    s.operatorId = rows.integer(r, QStringLiteral("staffid"));
    s.operatorDept = rows.text(r, QStringLiteral("department_name"));
    s.idleMinutes = rows.integer(r, QStringLiteral("idlemin"));
    s.printPreview = Flag(rows.value(r, QStringLiteral("printpreview")));
    s.printAfterSave = Flag(rows.value(r, QStringLiteral("defaultprint")));
    s.authorityCodes.clear();
    if (!IsAdministrator(s.rightsClass)) {
        RowSet codes;
        // Codes that cannot be read (logged) leave the operator without them: he may do less, never more.
        static_cast<void>(LoadRows(db, codes, QueryMode::Plain, QStringLiteral("xt_authoritydetail"),
                                   QStringLiteral("tablecode"), QStringLiteral("tablecode asc"), false, {}, 1,
                                   "staffid=" + QString::number(s.operatorId)));
        QStringList list;
        for (int i = 0; i < codes.rowCount(); ++i)
            list << codes.text(i, QStringLiteral("tablecode"));
        s.authorityCodes = list.join(u'-');
    }
    session = s;
}

// Refused only when no staff row matches condition.
Outcome UpdateStaff(const Database& db, const QString& assignments, const QString& condition)
{
    UpdateRecordArgs a;
    a.table = kStaffTable;
    a.assignments = assignments;
    a.existCondition = condition;
    a.duplicateCondition = QStringLiteral("staffid<0");
    a.updateCondition = condition;
    a.keyColumn = QStringLiteral("staffid");
    return UpdateRecord(db, a);
}

// Replaces the stored password of a staff row with a fresh hash of password.
void StoreHash(const Database& db, int staffId, const QString& password)
{
    const QString hash = HashPassword(password);
    // A hash that could not be replaced (the write logs why) still lets the
    // operator in: the older one stays valid and is replaced next time.
    if (!hash.isEmpty())
        static_cast<void>(UpdateStaff(db, "loginpwd='" + SqlQuote(hash) + "'", "staffid=" + QString::number(staffId)));
}

// Runs statements on the data database in one transaction; failed with
// "保存失败！" (logged) when it fails.
template <typename Work>
Outcome InDataTransaction(const Database& db, Work&& work)
{
    try {
        PooledConnection con = db.data();
        con->inTransactionDo([&] { work(*con); });
    } catch (const std::exception& e) {
        db.errorLog().write(0, -1, 0, QStringLiteral("A_10002"), QString::fromUtf8(e.what()));
        return Outcome::failed(kSaveFailed);
    }
    return Outcome::ok();
}

// Covers the whole staff table, not one operator, so at most the token set afterwards is valid.
const QString kClearTokens = QStringLiteral("update aa_staff set logintoken=null where logintoken is not null");

} // namespace

Outcome CheckLogin(const Database& db, const QString& name, const QString& password, Session& session)
{
    const RowSet rows = LoginCandidates(db, name);
    for (int r = 0; r < rows.rowCount(); ++r) {
        switch (CheckStoredPassword(rows.value(r, QStringLiteral("loginpwd")), password)) {
        case PasswordMatch::Rejected:
            continue;
        case PasswordMatch::AcceptedRehash:
            StoreHash(db, rows.integer(r, QStringLiteral("staffid")), password);
            [[fallthrough]];
        case PasswordMatch::Accepted:
            TakeOperator(db, rows, r, session);
            return Outcome::ok();
        }
    }
    return Outcome::refused(kLoginFailedMessage);
}

Outcome LoginWithRememberedToken(const Database& db, const QString& name, const QString& token, Session& session)
{
    if (!IsLoginTokenFormat(token))
        return Outcome::refused(kLoginFailedMessage);
    const RowSet rows = LoginCandidates(db, name);
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (VerifyLoginToken(token, rows.text(r, QStringLiteral("logintoken")))) {
            TakeOperator(db, rows, r, session);
            return Outcome::ok();
        }
    }
    return Outcome::refused(kLoginFailedMessage);
}

Outcome ChangePassword(const Database& db, int mode, const QString& oldPwd, const QString& newPwd, const QString& name)
{
    if (mode == kClearPassword) {
        const Outcome result = UpdateStaff(db, QStringLiteral("loginpwd='',logintoken=null"), NameCondition(name));
        return result.kind() == Outcome::Kind::Refused ? Outcome::refused(QStringLiteral("操作员不存在！")) : result;
    }
    if (mode != kSetPassword)
        return Outcome::failed(kSaveFailed);

    const Outcome wrongOld = Outcome::refused(QStringLiteral("旧密码错误！"));
    RowSet rows;
    if (!LoadRows(db, rows, QueryMode::Plain, kStaffTable, QStringLiteral("staffid,loginpwd"), QStringLiteral("staffid asc"),
                  false, {}, 1, NameCondition(name))
             .ok)
        return Outcome::failed(kSaveFailed);
    int staffId = -1;
    for (int r = 0; r < rows.rowCount() && staffId < 0; ++r)
        if (CheckStoredPassword(rows.value(r, QStringLiteral("loginpwd")), oldPwd) != PasswordMatch::Rejected)
            staffId = rows.integer(r, QStringLiteral("staffid"));
    if (staffId < 0)
        return wrongOld;
    const QString hash = HashPassword(newPwd);
    if (hash.isEmpty())
        return Outcome::failed(kSaveFailed);
    const Outcome result
        = UpdateStaff(db, "loginpwd='" + SqlQuote(hash) + "',logintoken=null", "staffid=" + QString::number(staffId));
    return result.kind() == Outcome::Kind::Refused ? wrongOld : result;
}

RememberedLogin ReadRememberedLogin(const Database& db, const QString& configFolder)
{
    RowSet rows;
    // Unreadable (logged): nobody is remembered, the operator types his name.
    if (!LoadRows(db, rows, QueryMode::Plain, kRememberTable, QStringLiteral("*"), QStringLiteral("name asc")).ok)
        return {};
    bool clearText = false;
    for (int r = 0; r < rows.rowCount(); ++r)
        clearText = clearText || !rows.text(r, QStringLiteral("pwd")).isEmpty();
    if (clearText) {
        // An older release kept the password or the token itself in the
        // database, where every backup carries it: it is wiped, and a token
        // that was there stops working, so the copies already made are no key.
        // A wipe that failed is logged, and tried again at the next login.
        static_cast<void>(InDataTransaction(db, [](DbConnection& con) {
            con.exec(kClearTokens);
            con.exec(QStringLiteral("update xt_userloginpwd set pwd=''"));
        }));
    }
    if (rows.rowCount() == 0)
        return {};
    RememberedLogin login{rows.text(0, QStringLiteral("name")), {}};
    if (login.name.isEmpty() || clearText)
        return login;
    const WorkstationToken kept = WorkstationTokenFile(configFolder, db.programFolder()).read();
    if (kept.name == login.name)
        login.token = kept.token;
    return login;
}

Outcome RememberLogin(const Database& db, const QString& name, const QString& configFolder)
{
    const QString token = NewLoginToken();
    const QString hash = LoginTokenHash(token);
    if (token.isEmpty() || hash.isEmpty())
        return Outcome::failed(kSaveFailed);
    const Outcome stored = InDataTransaction(db, [&](DbConnection& con) {
        con.exec(kClearTokens);
        if (con.exec("update aa_staff set logintoken='" + hash + "' where " + LoginCondition(name)) == 0)
            throw std::runtime_error("no operator to remember under this name");
        con.exec("update xt_userloginpwd set name='" + SqlQuote(name) + "',pwd=''");
    });
    if (!stored.isOk())
        return stored;
    const WorkstationTokenFile file(configFolder, db.programFolder());
    if (!file.write({name, token})) {
        db.errorLog().write(0, -1, 0, QStringLiteral("A_10002"),
                                        QStringLiteral("The remembered login cannot be written to ") + file.path());
        return Outcome::failed(kSaveFailed);
    }
    return Outcome::ok();
}

Outcome ForgetRememberedLogin(const Database& db, const QString& configFolder)
{
    const Outcome cleared = InDataTransaction(db, [](DbConnection& con) {
        con.exec(kClearTokens);
        con.exec(QStringLiteral("update xt_userloginpwd set name='',pwd=''"));
    });
    WorkstationTokenFile(configFolder, db.programFolder()).remove();
    return cleared;
}

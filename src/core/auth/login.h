#pragma once
// Logging an operator in, changing his password and remembering the login.
// Operators are aa_staff rows with loginflag 1; a disabled operator (useflag 1)
// cannot log in. The operator is fetched by name and flags and his password is
// checked in code (see passwords.h); passwords never appear in a statement.
// Every operation may run on a background thread.

#include "core/common/outcome.h"
#include "core/state/app_state.h"
#include <QString>

// The one message of every failed login, whatever the reason.
inline const QString kLoginFailedMessage = QStringLiteral("操作员或密码有误，请重新输入！");

// Checks name and password. On success fills the operator fields of session
// (operatorName, operatorId, operatorDept, rightsClass, idleMinutes,
// printPreview, printAfterSave) and, for an operator who is no administrator,
// authorityCodes (his codes ascending, joined by "-"; empty for
// administrators) and answers ok; loggedIn is left to the caller. A plain
// password stored by an older release is replaced by its hash. Otherwise it is
// refused with kLoginFailedMessage and session is unchanged.
Outcome CheckLogin(const Database& db, const QString& name, const QString& password, Session& session);

// The same with the token of a remembered login instead of the password.
Outcome LoginWithRememberedToken(const Database& db, const QString& name, const QString& token, Session& session);

enum ChangePasswordMode {
    kClearPassword = 0, // the password becomes empty; the old one is not asked for
    kSetPassword = 2,   // oldPwd must be the current password; newPwd is stored as a hash
};

// Changes (mode 2) or clears (mode 0) the password of the operator name.
// Refused with "旧密码错误！" when oldPwd is wrong or (in mode 2) the operator
// is missing, with "操作员不存在！" when the operator is missing in mode 0;
// failed with "保存失败！" when the database fails. Any remembered login of the
// operator stops working.
Outcome ChangePassword(const Database& db, int mode, const QString& oldPwd, const QString& newPwd, const QString& name);

// The login remembered by "记住密码": the operator name and the token that
// stands in for his password. Both empty when nothing is remembered; the
// token is empty when only the name is remembered.
struct RememberedLogin {
    QString name;
    QString token;
    bool isEmpty() const { return name.isEmpty(); }
};

// The remembered login is kept in two halves: the database names the operator
// (the xt_userloginpwd row) and keeps the token's hash with him; the token
// itself stays on this workstation, in a file of configFolder for the current
// data folder (see workstation_token.h). A copy of the database alone logs
// nobody in.

// Reads the remembered login: the name of the first xt_userloginpwd row by
// name, and the token kept in configFolder when it was written for that
// operator of this data folder. A row written by an older release may hold a
// plain password or token in its pwd column: it is wiped from the table, the
// operator's token stops working, and only the name is returned.
RememberedLogin ReadRememberedLogin(const Database& db, const QString& configFolder);

// Remembers a login of the operator name with a new token, kept in
// configFolder; earlier tokens stop working; failed with "保存失败！" (logged)
// when the database or the token file cannot be written. The table keeps its
// one row: it is updated, never added to, so an empty table remembers nothing.
Outcome RememberLogin(const Database& db, const QString& name, const QString& configFolder);

// Forgets the remembered login: the table row is emptied, its token stops
// working and the token file of this data folder in configFolder is removed.
Outcome ForgetRememberedLogin(const Database& db, const QString& configFolder);

#pragma once
// The record of a running program, in four parts by lifetime: facts fixed at
// start-up, the settings loaded from the database (reloaded after 系统设置),
// the session of the logged-in operator, and the receipt defaults. Core takes
// what it needs of it as arguments (the database handle, a Settings value, the
// acting operator); the program's one instance lives in the user interface
// (ui/state/app.h), the command line keeps its own.

#include "core/common/acting_operator.h"
#include "core/common/amounts.h"
#include "core/common/program_version.h"
#include "core/db/database.h"
#include "core/db/server_login.h"

#include <QString>
#include <QStringList>

// Fixed by StartingAppState before any work starts.
struct ProgramFacts {
    // The data folder: the databases, the styles, backups, logs.
    QString appDir;
    // Where the delivered files are read from (templates, samples, welcome
    // page, readme, change log, upgrade scripts): the installation's
    // share/veltrim, or appDir for a program that keeps them beside itself.
    QString sharedDir;
    QString productTitle = QStringLiteral("Veltrim通用收据打印软件");
    double version = kProgramVersion;
    QString releaseVersion = ReleaseVersionText();
    int buildNo = 2022031401;
    int softRevision = 1;
    int dbRevision = 2;
    int updateVersionNo = 2;
    QString updaterPath;

    // Column lists with Chinese aliases used by printing and export.
    QString billMasterAliases;
    QString billDetailAliases;

    // "8.1": the version as it appears in file names and captions.
    QString versionText() const;
    // "V8.1.0(Build2022031401)[A2-S1]": the release, build and revisions the
    // login window and the about box show.
    QString versionLabel() const;
};

// Loaded by LoadSettings; a value, so a worker takes a copy.
struct Settings {
    int pageSize = 30;
    QString softName;
    bool amtMinus = false;
    QString amtUnit;
    int amtPoint = 0;
    bool printFixed = false;
    bool repeatPrint = false;
    bool lower2Upper = false;
    bool editBillCode = false;
    bool editBillDate = false;
    AmountFormat amountFormat() const { return {amtUnit, amtPoint}; }

    // The company row.
    QString companyName;
    QString linkman;
    QString phone;
    QString fax;
    QString adr;
    QString zip;

    // The maker's site and the addresses below it (settings key "website"),
    // and the time server (settings key "timeserver").
    QString webSite;
    QString versionInfoUrl;
    QString updaterUrl;
    QString timeServer = QStringLiteral("ntp.aliyun.com");
    int timeServerPort = 123;
    int timeServerTimeoutMs = 10000;
    // How many backups of each kind the backup folder keeps (settings key "backupkeep").
    int backupsKept = 30;
};

// The logged-in operator, set by the login and cleared by the lock.
struct Session {
    int operatorId = 0;
    QString operatorName;
    QString operatorDept;
    QString rightsClass;
    QString authorityCodes;
    int idleMinutes = 0;
    bool printPreview = false;
    bool printAfterSave = false;
    bool loggedIn = false;

    // The operator as work started now acts for him.
    ActingOperator acting() const { return {operatorId, operatorName, operatorDept}; }
};

// What a new receipt proposes, loaded by LoadReceiptDefaults.
struct ReceiptDefaults {
    QString payMethod;
    QString supervisor;
    QString accountant;
    QString payee;
};

struct AppState {
    ProgramFacts facts;
    Settings settings;
    Session session;
    ReceiptDefaults receiptDefaults;

    // False from the moment the update window has downloaded an updater that
    // the exit is to start.
    bool noUpdatePending = true;

    // The three database files of the program folder and their connection
    // pool. Set by StartingAppState before any work starts and not changed
    // while the program runs, so a worker may copy it.
    Database database;

    // The PostgreSQL server the start logged in to and found the program's
    // schema on (with the password it took, when libpq did not find its own);
    // empty uri: no server, the data folder's files. Set before the login
    // window and not changed while the program runs.
    ServerLogin server;

    // The database handle with the page size of the settings, for a worker.
    Database pagedDatabase() const { return database.withPageSize(settings.pageSize); }
};

// The state of a program living in appDir before anything is loaded: the
// facts, the database handle with a new connection pool opening with
// databasePassword, and the delivered settings with the web addresses.
AppState StartingAppState(const QString& appDir, const QString& databasePassword);
// The site and the addresses of the version description and the updater below it.
void SetWebSite(Settings& settings, const QString& versionText, const QString& site);

// The column lists with Chinese aliases of the receipt master and lines that
// printing and export use (also in the program facts once they are set up).
QString MasterAliases();
QString DetailAliases();

// Clears the settings, the session and the receipt defaults of state, back to
// the values before loading.
void ResetLoadedState(AppState& state);

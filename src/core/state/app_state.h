#pragma once
// The one process-wide record of the running program: paths, version data,
// connection definition names, loaded settings and company data, the logged-in
// operator and receipt defaults.

#include "core/common/program_version.h"
#include "core/db/database.h"

#include <QString>
#include <QStringList>

struct AppState {
    // Fixed at start-up.
    QString appDir;
    QString productTitle = QStringLiteral("Veltrim通用收据打印软件");
    double version = kProgramVersion;
    int buildNo = 2022031401;
    int softRevision = 1;
    int dbRevision = 2;
    int updateVersionNo = 2;
    QString updaterPath;
    bool noUpdatePending = true;
    QString webSite;            // the maker's site (settings key "website" replaces it)
    QString timeServer = QStringLiteral("ntp.aliyun.com"); // settings key "timeserver"
    int timeServerPort = 123;
    int timeServerTimeoutMs = 10000;
    QString versionInfoUrl;
    QString updaterUrl;
    QString updateTitle;
    QString updateContent;
    QString updateVersion;
    bool updateFromMenu = false;

    // Column lists with Chinese aliases used by printing and export.
    QString billMasterAliases;
    QString billDetailAliases;

    // Loaded by LoadSettings.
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
    QString companyName;
    QString linkman;
    QString phone;
    QString fax;
    QString adr;
    QString zip;

    // Set by the login.
    int operatorId = 0;
    QString operatorName;
    QString operatorDept;
    QString rightsClass;
    QString authorityCodes;
    int idleMinutes = 0;
    bool printPreview = false;
    bool printAfterSave = false;
    bool loggedIn = false;

    // Set by LoadReceiptDefaults.
    QString defaultPayMethod;
    QString defaultSupervisor;
    QString defaultAccountant;
    QString defaultPayee;

    // The three database files of the program folder and their connection
    // pool. Set by InitAppState before any work starts and not changed while
    // the program runs, so a worker may copy it.
    Database database;

    // The database handle with the page size of the settings. Read on the
    // thread that loads the settings and hand the copy to workers.
    Database pagedDatabase() const { return database.withPageSize(pageSize); }

    // "8.1": the version as it appears in file names and captions.
    QString versionText() const;
};

// The running program's state. Created on first use, lives until the process ends.
AppState& App();

// Fills the fixed fields for a program living in appDir: paths, the database
// handle with a new connection pool, the web addresses and the alias lists.
// Settings keep their defaults.
void InitAppState(const QString& appDir);
// The site and the addresses of the version description and the updater below it.
void SetWebSite(AppState& state, const QString& site);

// The column lists with Chinese aliases of the receipt master and lines that
// printing and export use (also in the application state once it is set up).
QString MasterAliases();
QString DetailAliases();

// Clears everything a login or LoadSettings filled in, back to the values before loading.
void ResetLoadedState();

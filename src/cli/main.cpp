// veltrim-cli: backup, restore, check, export, print and import on a data
// folder of the program, without windows and without a display.

#include "core/common/heap_settings.h"
#include "core/common/private_files.h"
#include "cli/cli_commands.h"
#include "cli/cli_messages.h"
#include "cli/server_commands.h"
#include "core/admin/backup.h"

#include "core/admin/unique_codes.h"
#include "core/admin/upgrade_database.h"
#include "core/common/program_version.h"
#include "core/state/app_state.h"
#include "core/db/server_login.h"
#include "core/state/data_folder.h"
#include "core/state/database_password_source.h"
#include "core/state/folder_access.h"
#include "core/state/server_choice.h"
#include "core/state/settings.h"
#include "core/state/startup_checks.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <cstdio>
#include <memory>

namespace {

// How long a command waits for the folder: ordinary work waits out a restore
// or compaction; a restore waits for the others to finish their work.
constexpr std::chrono::milliseconds kSharedWait{10000};
// A restore gives up after 5 seconds, other commands after 10; main picks one of the two waits
// when it takes the folder lock.
constexpr std::chrono::milliseconds kExclusiveWait{5000};

const char kDescription[] =
    "Veltrim通用收据打印软件 命令行工具 / command-line companion\n"
    "\n"
    "命令 / Commands:\n"
    "  backup [--to 文件夹] [--keep N]            备份数据库（自动备份），只留最新 N 份（默认 30） /\n"
    "                                             back up (named 自动备份), keep the newest N (default 30)\n"
    "  restore 文件                               从备份恢复（程序须已退出） / restore a backup (program closed)\n"
    "  check                                      检查三个数据库 / check the three databases\n"
    "  export receipts --from 日期 --to 日期 --format xlsx|csv 文件\n"
    "                                             导出收据 / export the receipts of a date range\n"
    "  print --from 日期 --to 日期 --style 样式名 --pdf 文件\n"
    "                                             按打印样式输出 PDF / print a date range to one PDF\n"
    "  print --from 日期 --to 日期 --style 样式名 --printer [打印机]\n"
    "                                             送到打印机（不写名称为默认打印机） /\n"
    "                                             print on a printer (without a name: the default queue)\n"
    "  import goods|customers|receipts|receipt-items 文件 [--sheet 工作表]\n"
    "                                             从电子表格导入 / import from a spreadsheet\n"
    "  server init --database URL                 在空的 PostgreSQL 数据库中建立数据表 /\n"
    "                                             set up an empty PostgreSQL database\n"
    "  server migrate --database URL --from-folder 文件夹\n"
    "                                             把单机数据文件夹迁移到服务器 / copy a data folder to it\n"
    "\n"
    "文件写成 - 即输出到标准输出 / a file named - is standard output (export, --pdf).\n"
    "数据文件夹不存在时会像程序首次启动一样创建并准备好 /\n"
    "a missing data folder is created and filled as the program's first start does.\n"
    "日期格式 / dates: yyyy-mm-dd.\n"
    "数据库密码依次取自 --password-file 文件（须为 0600）、环境变量 VELTRIM_DB_PASSWORD、桌面密钥环，\n"
    "否则为初始密码 / the database password comes from --password-file (0600 only), VELTRIM_DB_PASSWORD,\n"
    "the desktop keyring, else the delivered one. restore --backup-password-file: the backup's own password.\n"
    "服务器地址 URL 形如 postgresql://用户@主机:5432/数据库?sslmode=verify-full，也可放在环境变量\n"
    "VELTRIM_DATABASE；服务器密码取自 ~/.pgpass / the server URL may also come from VELTRIM_DATABASE;\n"
    "its password from ~/.pgpass.";

const char kUsage[] = "用法 / usage: veltrim-cli [--data-dir 文件夹] <backup|restore|check|export|print|import|server> ...\n"
                      "详见 / see: veltrim-cli --help";

// The parser and its options live together so that main can ask for a value by member instead of
// by a repeated name. A new option has to be declared here, passed to addOptions below and listed
// in AllowedOptions for its command; without the last step main refuses it with a usage error.
struct Arguments {
    QCommandLineParser parser;
    QCommandLineOption dataDir{QStringLiteral("data-dir"), QStringLiteral("数据文件夹 / data folder"),
                               QStringLiteral("folder")};
    // One option with two meanings: backup hands the text on as a folder, while export and print
    // parse it as the last day in ReadRange.
    QCommandLineOption to{QStringLiteral("to"),
                          QStringLiteral("截止日期，或 backup 的目标文件夹 / last day, or backup's target folder"),
                          QStringLiteral("value")};
    QCommandLineOption from{QStringLiteral("from"), QStringLiteral("起始日期 / first day"), QStringLiteral("date")};
    QCommandLineOption format{QStringLiteral("format"), QStringLiteral("导出格式 / export format: xlsx, csv"),
                              QStringLiteral("format")};
    QCommandLineOption style{QStringLiteral("style"), QStringLiteral("打印样式名称 / print style name"),
                             QStringLiteral("name")};
    QCommandLineOption pdf{QStringLiteral("pdf"), QStringLiteral("输出的 PDF 文件（- 为标准输出） / PDF file to write (- for standard output)"),
                           QStringLiteral("file")};
    // Declared with a value, so the parser would take the next word as the name or report an error
    // at the end of the line. WithPrinterValue rewrites the bare form before parsing.
    QCommandLineOption printer{QStringLiteral("printer"),
                               QStringLiteral("送到打印机，不写名称为默认打印机 / print on this printer, without a name on the default one"),
                               QStringLiteral("name")};
    QCommandLineOption sheet{QStringLiteral("sheet"), QStringLiteral("工作表名称 / sheet name"),
                             QStringLiteral("name")};
    QCommandLineOption keep{QStringLiteral("keep"),
                            QStringLiteral("backup 保留的份数 / how many of backup's files to keep"),
                            QStringLiteral("count")};
    QCommandLineOption passwordFile{QStringLiteral("password-file"),
                                    QStringLiteral("数据库密码文件（0600） / file holding the database password (0600)"),
                                    QStringLiteral("file")};
    QCommandLineOption backupPasswordFile{
        QStringLiteral("backup-password-file"),
        QStringLiteral("备份的数据库密码文件（0600） / file holding the backup's password (0600)"),
        QStringLiteral("file")};
    QCommandLineOption database{QStringLiteral("database"),
                                QStringLiteral("PostgreSQL 服务器 / server URL postgresql://user@host:port/dbname"),
                                QStringLiteral("url")};
    QCommandLineOption fromFolder{QStringLiteral("from-folder"),
                                  QStringLiteral("迁移的单机数据文件夹 / data folder to migrate"), QStringLiteral("folder")};
    // The last argument is the default, so value() yields a name even when the option is not
    // given.
    QCommandLineOption operatorName{QStringLiteral("operator"),
                                    QStringLiteral("记录的操作员（默认 管理员） / operator recorded (default 管理员)"),
                                    QStringLiteral("name"), QStringLiteral("管理员")};

    Arguments()
    {
        parser.setApplicationDescription(QString::fromUtf8(kDescription));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOptions({dataDir, to, from, format, style, pdf, printer, sheet, keep, passwordFile, backupPasswordFile,
                           database, fromFolder, operatorName});
        // This only shapes the help text. The parser accepts any number of positional words; main
        // compares them with PositionalCount.
        parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("命令 / command"));
    }
};

// Opens its own stream because main calls it before its own err exists. The problem and the usage
// lines are joined by newlines, so WriteCliError prefixes each of them. Returning the status lets
// callers write "return Usage(...)".
int Usage(const QString& problem)
{
    QTextStream err(stderr);
    WriteCliError(err, problem + QLatin1Char('\n') + QString::fromUtf8(kUsage));
    return kExitUsage;
}

// "--printer" without a name (last, or before another option) asks for the
// default queue: it becomes "--printer=" for the parser, which wants a value.
QStringList WithPrinterValue(QStringList arguments)
{
    // Index 0 is the program's name. In "print --printer --style A" the bare option becomes
    // "--printer=", while "--printer Office" and "--printer=Office" stay as they are. A printer
    // whose name begins with "-" has to be given in the form with "=".
    for (int i = 1; i < arguments.size(); ++i)
        if (arguments.at(i) == QLatin1String("--printer")
            && (i + 1 == arguments.size() || arguments.at(i + 1).startsWith(QLatin1Char('-'))))
            arguments[i] = QStringLiteral("--printer=");
    return arguments;
}

// A day in the form yyyy-mm-dd; invalid otherwise.
QDate ParseDay(const QString& text)
{
    // Impossible days come back invalid too: 2024-02-30 has the right form but no such day exists.
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

// The options each command accepts besides --data-dir and --operator.
const QHash<QString, QStringList>& AllowedOptions()
{
    // The keys are also the list of known commands: main rejects a command that has no entry, so
    // one without options, such as check, still needs its empty list. main lets --password-file
    // and --database through for every command, whatever is listed here.
    static const QHash<QString, QStringList> allowed{
        {QStringLiteral("backup"), {QStringLiteral("to"), QStringLiteral("keep")}},
        {QStringLiteral("restore"), {QStringLiteral("backup-password-file")}},
        {QStringLiteral("check"), {}},
        {QStringLiteral("export"), {QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("format")}},
        {QStringLiteral("print"), {QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("style"),
                                   QStringLiteral("pdf"), QStringLiteral("printer")}},
        {QStringLiteral("import"), {QStringLiteral("sheet")}},
        {QStringLiteral("server"), {QStringLiteral("database"), QStringLiteral("from-folder")}},
    };
    return allowed;
}

// The positional arguments each command takes after its name.
int PositionalCount(const QString& command)
{
    // Restore takes the backup file, server its action; export and import take a kind and a file.
    // For "export receipts out.csv" main counts two words after the command. The final 0 also
    // covers unknown names, but main has refused those before asking.
    if (command == QLatin1String("restore") || command == QLatin1String("server"))
        return 1;
    if (command == QLatin1String("export") || command == QLatin1String("import"))
        return 2;
    return 0;
}

// Checks --from and --to as a range of days.
bool ReadRange(const Arguments& a, QDate& first, QDate& last, QString& problem)
{
    // A missing option parses to an invalid date, so the test for missing options comes before the
    // one for bad dates and gives the more exact message. Equal days pass as a range of one day.
    // The result is read from problem, which the caller must hand in empty.
    first = ParseDay(a.parser.value(a.from));
    last = ParseDay(a.parser.value(a.to));
    if (!a.parser.isSet(a.from) || !a.parser.isSet(a.to))
        problem = QStringLiteral("需要 --from 和 --to / --from and --to are required");
    else if (!first.isValid() || !last.isValid())
        problem = QStringLiteral("日期应为 yyyy-mm-dd / dates must be yyyy-mm-dd");
    else if (first > last)
        problem = QStringLiteral("--from 晚于 --to / --from is after --to");
    return problem.isEmpty();
}

} // namespace

// Works in stages, each relying on the one before: read the command line, choose the folder and
// server, prepare and lock the folder, find the passwords, build the state, then run the command.
// Commands leave as soon as they have what they need, so check, backup and restore return before
// the schema check, the upgrade and the settings, which could stop them on a damaged database.
int main(int argc, char** argv)
{
    KeepLargeBlocksInHeap();
    KeepNewFilesPrivate();
    // Standard output and error carry the command's own words only.
    SilenceQtMessages();
    // The GUI application takes options of its own out of argv (--style among
    // them): the command line is read before it is made.
    QStringList arguments;
    // The program's name stays in the list because the parser skips the first entry.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Only this copy is rewritten; argv goes to the Qt application as it was received.
    arguments = WithPrinterValue(arguments);
    // Only printing lays out text; the rest needs no GUI application at all.
    const bool printing = arguments.mid(1).contains(QStringLiteral("print"));
    // Qt picks its platform while the GUI application is being constructed, so the variable must
    // be set before that. A platform chosen by the user is kept; otherwise printing works without
    // a display.
    if (printing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The parser has not run yet, so printing is only a guess: any argument equal to "print"
    // counts, even a sheet of that name, and then a GUI application is made for another command.
    // The object has to live until main returns, and Qt keeps using argc and argv for as long.
    std::unique_ptr<QCoreApplication> application = printing ? std::make_unique<QGuiApplication>(argc, argv)
                                                              : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltrim-cli"));
    QCoreApplication::setApplicationVersion(ReleaseVersionText());

    Arguments a;
    // parse() only reports, whereas process() would print and exit by itself. That keeps errors on
    // the path through Usage with status 2, and leaves help and version to the lines below.
    if (!a.parser.parse(arguments))
        return Usage(a.parser.errorText());
    // Help and version are answered before a command is asked for, so "veltrim-cli --help" works
    // alone and touches no data folder.
    if (a.parser.isSet(QStringLiteral("help")) || a.parser.isSet(QStringLiteral("help-all"))) {
        QTextStream(stdout) << a.parser.helpText();
        return kExitOk;
    }
    if (a.parser.isSet(QStringLiteral("version"))) {
        QTextStream(stdout) << "veltrim-cli " << ReleaseVersionText() << '\n';
        return kExitOk;
    }

    const QStringList positional = a.parser.positionalArguments();
    if (positional.isEmpty())
        return Usage(QStringLiteral("缺少命令 / no command given"));
    const QString command = positional.first();
    if (!AllowedOptions().contains(command))
        return Usage(QStringLiteral("未知命令 / unknown command: ") + command);
    const QStringList rest = positional.mid(1);
    if (rest.size() != PositionalCount(command))
        return Usage(QStringLiteral("参数个数不对 / wrong number of arguments for ") + command);
    // optionNames() holds just the options given on the command line, so "check --keep 3" is
    // refused here instead of the option being silently ignored. The names in the condition are
    // accepted for every command.
    for (const QString& name : a.parser.optionNames())
        if (name != QLatin1String("data-dir") && name != QLatin1String("operator")
            && name != QLatin1String("password-file") && name != QLatin1String("database")
            && !AllowedOptions().value(command).contains(name))
            return Usage(QStringLiteral("%1 不接受 --%2 / %1 does not take --%2").arg(command, name));

    // Needs the application object made above; Qt cannot tell the program's folder without it.
    const QString programDir = QCoreApplication::applicationDirPath();
    // The command line wins over the environment variable, and an empty --data-dir counts as not
    // given. With both empty, ChooseDataFolder receives an empty first argument.
    QString explicitFolder = a.parser.value(a.dataDir);
    if (explicitFolder.isEmpty())
        explicitFolder = qEnvironmentVariable(kDataFolderVariable);
    const QString dataFolder = ChooseDataFolder(explicitFolder, programDir, UserDataFolder());
    QTextStream out(stdout);
    QTextStream err(stderr);
    // A server named by --database, VELTRIM_DATABASE or the folder's database.conf.
    ServerChoice server;
    // Decided before the folder is prepared or locked, because both steps depend on whether a
    // server is in use. From here on an empty server.uri means the database files in the folder.
    if (const Outcome chosen = ChooseServer(dataFolder, a.parser.value(a.database), server); !chosen.isOk()) {
        WriteCliError(err, chosen.message());
        return kExitFailed;
    }
    // Returns ahead of the folder steps below, so main neither prepares nor locks the data folder
    // for this command.
    if (command == QLatin1String("server"))
        return ServerCommand(rest.at(0), server.uri, a.parser.value(a.fromFolder), a.parser.value(a.passwordFile), out,
                             err);
    // On a server the folder keeps only this workstation's error log and the
    // backups; the check is the server's own (its tables). Backup and restore
    // go through the same operations as on the files, which dump and restore
    // a server with its client tools.
    const bool onServer = !server.uri.isEmpty();
    // Leaves before mkpath, so checking a server does not make main create a local folder.
    if (onServer && command == QLatin1String("check"))
        return ServerFolderCommand(command, server.uri, out, err);

    if (onServer) {
        // mkpath also succeeds when the folder already exists, so only a real failure ends the
        // run.
        if (!QDir().mkpath(dataFolder)) {
            WriteCliError(err, QStringLiteral("不能建立数据文件夹：") + QDir::toNativeSeparators(dataFolder));
            return kExitFailed;
        }
    } else {
        // The first command on a fresh account makes the folder as the program's first start does.
        if (const Outcome prepared = PrepareDataFolder(dataFolder, DeliveredFolder(programDir));
            prepared.kind() == Outcome::Kind::Failed) {
            // Only the kind Failed stops here; any other outcome lets the command go on.
            WriteCliError(err, prepared.message());
            return kExitFailed;
        }
        // A restore may bring back a lost data file; everything else needs all three.
        if (const Outcome present = CheckDatabaseFiles(dataFolder, SharedFolder(programDir));
            !present.isOk() && command != QLatin1String("restore")) {
            WriteCliError(err, present.message() + QStringLiteral(" 数据文件夹：") + QDir::toNativeSeparators(dataFolder));
            return kExitFailed;
        }
    }
    // The folder exists by now on both paths. The text is kept because the error log it belongs in
    // is reached through the database object, which is made further down.
    const QString tightened = MakeFolderPrivate(dataFolder);
    // Every command on the folder's files holds its access lock while it
    // works: shared beside the program and other commands, exclusive for a
    // restore, which replaces the database under everyone else. A server
    // guards its data itself.
    const bool replacing = command == QLatin1String("restore");
    // Declared at main's own level so that the lock object outlives the command. Inside the block
    // below it would be gone before the work begins. On a server it is never acquired.
    FolderLock folderLock;
    if (!onServer)
        if (const Outcome locked =
                FolderLock::acquire(dataFolder, replacing ? FolderAccess::Exclusive : FolderAccess::Shared,
                                    QStringLiteral("veltrim-cli ") + command, replacing ? kExclusiveWait : kSharedWait,
                                    folderLock);
            !locked.isOk()) {
            WriteCliError(err, locked.message());
            return kExitFailed;
        }
    int keep = kDefaultBackupsKept;
    if (a.parser.isSet(a.keep)) {
        bool whole = false;
        keep = a.parser.value(a.keep).toInt(&whole);
        // toInt clears the flag for "abc", "2.5" or a number too large for an int; 0 parses but
        // fails the lower bound. Without --keep the default stands.
        if (!whole || keep < 1)
            return Usage(QStringLiteral("--keep 须是大于 0 的整数 / --keep takes a whole number above 0"));
    }
    ChosenPassword password;
    // Owned here and only lent to ChooseDatabasePassword as a plain pointer. On a server both the
    // keyring and the choice are skipped, and password keeps its initial value.
    const std::unique_ptr<PasswordKeyring> keyring = onServer ? nullptr : DesktopKeyring();
    if (const Outcome chosen = onServer ? Outcome::ok()
                                        : ChooseDatabasePassword(dataFolder, a.parser.value(a.passwordFile),
                                                                 keyring.get(), password);
        !chosen.isOk()) {
        err << QStringLiteral("veltrim-cli: ") << chosen.message() << Qt::endl;
        return kExitFailed;
    }
    QString backupPassword;
    // Only restore accepts this option, so for the other commands the text stays empty and unused.
    if (a.parser.isSet(a.backupPasswordFile)) {
        if (const Outcome read = ReadPasswordFile(a.parser.value(a.backupPasswordFile), backupPassword); !read.isOk()) {
            err << QStringLiteral("veltrim-cli: ") << read.message() << Qt::endl;
            return kExitFailed;
        }
    }
    AppState state = StartingAppState(dataFolder, password.password);
    state.facts.sharedDir = SharedFolder(programDir);
    // On a server the database object from StartingAppState is replaced, keeping its page size.
    // The clean-up of leftovers belongs to the other branch because it is handed the folder lock,
    // which only that path has acquired.
    if (onServer)
        state.database = Database(dataFolder, ServerLogin{server.uri, {}}, state.database.pageSize());
    else
        RemoveBackupLeftoversWhenAlone(folderLock, dataFolder);
    // Has to follow the replacement above, so that the entry is written through the database
    // object the command will use.
    if (!tightened.isEmpty())
        state.database.errorLog().write(0, -1, 0, kFolderTightenedCode, tightened);
    state.session.operatorName = a.parser.value(a.operatorName);
    // The context holds its own copies of the database and settings, while out and err are
    // references to main's streams. Whatever a command should see in the database object must
    // therefore be set before this line, and settings read later have to be copied in again.
    CliContext context{dataFolder, state.session.operatorName, out, err, state.database, state.settings,
                       state.facts.sharedDir};

    // Checking, backing up and restoring need no settings: they work on a
    // damaged database too.
    if (command == QLatin1String("check"))
        return CheckCommand(context);
    // Without --to the folder text is empty, which stands for the default backup folder.
    if (command == QLatin1String("backup"))
        return BackupCommand(context, a.parser.value(a.to), keep);
    if (command == QLatin1String("restore"))
        return RestoreCommand(context, rest.at(0), backupPassword);
    if (!onServer) {
        // The rest reads and writes receipts: never on a database with objects of unknown origin.
        if (const Outcome trusted = CheckDataDatabaseSchema(state.database); !trusted.isOk()) {
            // Refusing here comes before the upgrade and the reading of settings, so neither runs
            // on such a database.
            WriteCliError(err, trusted.message());
            return kExitFailed;
        }
        // The upgrade scripts of the installed package reach the database here as at the program's login.
        UpgradeDatabase(state.database, state.facts);
    }
    // Runs after the upgrade, so the settings come from the database as the upgrade left it. Only
    // import, export and print get this far.
    if (const Outcome loaded = ReadSettings(state.database, state.facts.versionText(), state.settings); !loaded.isOk()) {
        WriteCliError(err, kSettingsUnreadableText + loaded.message());
        return kExitFailed;
    }
    // The context was built with the starting settings; without this copy the commands below would
    // work with those instead of the ones just read.
    context.settings = state.settings;
    if (!onServer && (command == QLatin1String("import") || command == QLatin1String("print"))) {
        // Commands that write need the database's guards of unique codes (an
        // older file may lack them; a server's schema is made with them).
        const UniqueCodesReport unique = EnsureUniqueCodes(state.database, context.operatorName);
        // There are three results: Failed ends the run, another outcome with a message prints it
        // and goes on, and one without a message stays silent.
        if (unique.outcome.kind() == Outcome::Kind::Failed) {
            WriteCliError(err, unique.outcome.message());
            return kExitFailed;
        }
        if (!unique.outcome.message().isEmpty())
            WriteCliError(err, unique.outcome.message());
    }
    if (command == QLatin1String("import")) {
        static const QStringList kinds{QStringLiteral("goods"), QStringLiteral("customers"),
                                       QStringLiteral("receipts"), QStringLiteral("receipt-items")};
        // Both rest.at(0) and rest.at(1) exist, since the count of two was checked right after the
        // command was recognised.
        if (!kinds.contains(rest.at(0)))
            return Usage(QStringLiteral("import 的种类应为 goods、customers、receipts 或 receipt-items / unknown kind: ")
                         + rest.at(0));
        return ImportCommand(context, rest.at(0), rest.at(1), a.parser.value(a.sheet));
    }

    // Only export and print are left, and both need a range of days. problem starts empty, as
    // ReadRange requires.
    QDate first, last;
    QString problem;
    if (!ReadRange(a, first, last, problem))
        return Usage(problem);
    if (command == QLatin1String("export")) {
        // Lower-casing lets "XLSX" pass. A missing --format gives an empty text, which matches
        // neither name and ends in the usage error below.
        const QString format = a.parser.value(a.format).toLower();
        if (rest.at(0) != QLatin1String("receipts"))
            return Usage(QStringLiteral("只能导出 receipts / only receipts can be exported"));
        if (format != QLatin1String("xlsx") && format != QLatin1String("csv"))
            return Usage(QStringLiteral("--format 应为 xlsx 或 csv / --format must be xlsx or csv"));
        return ExportReceiptsCommand(context, first, last, format, rest.at(1));
    }
    // Comparing the two flags for equality refuses both and neither alike: with --pdf and
    // --printer it is true == true, with none false == false. Only exactly one of them passes.
    if (!a.parser.isSet(a.style) || a.parser.isSet(a.pdf) == a.parser.isSet(a.printer))
        return Usage(QStringLiteral("print 需要 --style 以及 --pdf 或 --printer 之一 / print needs --style and one of --pdf, --printer"));
    // toPrinter comes from isSet, not from the name, because a bare --printer arrives with an
    // empty name and still means a printer.
    return PrintCommand(context, first, last, a.parser.value(a.style),
                        PrintTarget{a.parser.value(a.pdf), a.parser.isSet(a.printer), a.parser.value(a.printer)});
}

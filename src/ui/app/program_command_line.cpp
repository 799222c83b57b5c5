/*
 * Reads the command line in independent passes that need no application object beforehand. The
 * folder and server lookups each parse the whole argument list, while the help and version answer
 * compares the raw arguments with fixed spellings. The parsers and the help text share the same
 * two option definitions, so the names accepted and the names described stay alike.
 */
#include "ui/app/program_command_line.h"

#include "core/state/app_state.h"
#include "core/state/data_folder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cstring>

namespace {

const QCommandLineOption& DataDirOption()
{
    // A function-local static is built at the first call, so nothing is constructed during static
    // initialisation.
    static const QCommandLineOption option(
        QStringLiteral("data-dir"),
        QStringLiteral("数据文件夹（默认：程序旁的数据库，否则 ~/.local/share/Veltrim；也可用环境变量 VELTRIM_DATA_DIR） / "
                       "data folder (default: the databases beside the program, else ~/.local/share/Veltrim; "
                       "or VELTRIM_DATA_DIR)"),
        QStringLiteral("folder"));
    return option;
}

const QCommandLineOption& DatabaseOption()
{
    static const QCommandLineOption option(
        QStringLiteral("database"),
        QStringLiteral("数据库服务器地址 postgresql://用户@主机:端口/数据库（也可用环境变量 VELTRIM_DATABASE 或数据文件夹中的 "
                       "database.conf；都没有时使用数据文件夹中的数据文件） / "
                       "PostgreSQL server address (or VELTRIM_DATABASE, or database.conf in the data folder; "
                       "without one the data folder's files)"),
        QStringLiteral("URL"));
    return option;
}

bool IsOneOf(const char* argument, std::initializer_list<const char*> names)
{
    // Only a whole argument matches: "-hv" or "--help=x" is not recognised.
    for (const char* name : names)
        if (std::strcmp(argument, name) == 0)
            return true;
    return false;
}

} // namespace

QString ExplicitDataFolder(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOption(DataDirOption());
    // Declared although its value is not used here, so that the word after --database is taken as
    // its value and not as a positional argument.
    parser.addOption(DatabaseOption());
    // Unlike process(), parse() does not end the program on an unknown option.
    parser.parse(arguments);
    // The option wins over the environment variable even when its value is empty, as in
    // "--data-dir=".
    if (parser.isSet(DataDirOption()))
        return parser.value(DataDirOption());
    return qEnvironmentVariable(kDataFolderVariable);
}

QString ExplicitServerOption(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOption(DataDirOption());
    parser.addOption(DatabaseOption());
    parser.parse(arguments);
    return parser.value(DatabaseOption());
}

std::optional<int> AnswerInformationOptions(int argc, char** argv)
{
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        help = help || IsOneOf(argv[i], {"-h", "-?", "--help", "--help-all"});
        version = version || IsOneOf(argv[i], {"-v", "--version"});
    }
    if (!help && !version)
        return std::nullopt;
    // A core application only: no display is needed to answer.
    QCoreApplication application(argc, argv);
    const ProgramFacts facts;
    QTextStream out(stdout);
    // Help wins when both are asked for.
    if (help) {
        QCommandLineParser parser;
        parser.setApplicationDescription(facts.productTitle + QLatin1Char(' ') + facts.releaseVersion);
        parser.addOption(DataDirOption());
        parser.addOption(DatabaseOption());
        // Added so that the help text lists them; the match itself was made on argv above.
        parser.addHelpOption();
        parser.addVersionOption();
        out << parser.helpText();
    } else {
        out << facts.productTitle << ' ' << facts.releaseVersion << '\n';
    }
    return 0;
}

// The desktop program's command line answers in a terminal: --version and
// --help need no display and open no window.
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

struct Answer {
    // The defaults describe a failed run, so an answer returned early can't be mistaken for a
    // clean exit with status 0.
    bool finished = false;
    QProcess::ExitStatus exit = QProcess::CrashExit;
    int status = -1;
    QString out;
};

Answer RunProgram(const QStringList& args, bool offscreenDisplay)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All three variables go, so the desktop session running the tests can't lend the program a
    // display. The offscreen platform is then added only when asked for.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    if (offscreenDisplay)
        env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VELTRIM_PROGRAM_PATH), args);
    Answer answer;
    answer.finished = process.waitForFinished(15000);
    if (!answer.finished) {
        // A login window opened instead of an answer.
        process.kill();
        // Waits for the killed process to end before the QProcess object is destroyed.
        process.waitForFinished(5000);
        return answer;
    }
    answer.exit = process.exitStatus();
    answer.status = process.exitCode();
    // Only standard output is kept, so text printed to standard error does not satisfy a case.
    answer.out = QString::fromUtf8(process.readAllStandardOutput());
    return answer;
}

} // namespace

TEST(ProgramCommandLine, VersionAndHelpAnswerWithoutADisplayAndBesideOne)
{
    struct Case {
        QStringList args;
        std::vector<const char*> expected;
    };
    // Each expected text need only occur somewhere in the output: "8.1.0\n" matches the end of a
    // longer version line. The last case names a folder that should not exist, so help must be
    // answered without needing it.
    const std::vector<Case> cases{
        {{"--version"}, {"Veltrim通用收据打印软件 8.1.0\n"}},
        {{"-v"}, {"8.1.0\n"}},
        {{"--help"}, {"--data-dir", "VELTRIM_DATA_DIR", "--database", "VELTRIM_DATABASE", "--version"}},
        {{"--data-dir", "/nonexistent/folder", "--help"}, {"--data-dir"}},
    };
    for (const bool offscreen : {false, true}) {
        for (const Case& c : cases) {
            const Answer answer = RunProgram(c.args, offscreen);
            const std::string what = c.args.join(' ').toStdString() + (offscreen ? " (offscreen)" : " (no display)");
            ASSERT_TRUE(answer.finished) << what << ": still running";
            EXPECT_EQ(answer.exit, QProcess::NormalExit) << what;
            EXPECT_EQ(answer.status, 0) << what;
            for (const char* text : c.expected)
                EXPECT_TRUE(answer.out.contains(QString::fromUtf8(text))) << what << ": " << answer.out.toStdString();
        }
    }
}

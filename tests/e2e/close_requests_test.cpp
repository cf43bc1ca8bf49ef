// Requests to end the editor from outside, sent to the real editor process as a task manager sends
// them (to the editor) and as a terminal does (to the editor's whole job): each is refused, said once
// on standard error, the run goes on and ends as it would have without it, and the server the editor
// started is not ended by it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "e2e/program_run.h"
#include "support/TestDatabase.h"

namespace {

using namespace e2e;

const QString kDemoLineUnattended = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1a,Demo items";

QByteArray procFile(pid_t pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The state letter of /proc/PID/stat (R, S, T for stopped, Z...), and the parent's pid.
char stateOf(pid_t pid) {
    const QByteArray stat = procFile(pid, "stat");
    const qsizetype end = stat.lastIndexOf(')');
    return end < 0 || end + 2 >= stat.size() ? '\0' : stat.at(end + 2);
}

pid_t parentOf(pid_t pid) {
    const QByteArray stat = procFile(pid, "stat");
    const qsizetype end = stat.lastIndexOf(')');
    return end < 0 ? 0 : pid_t(stat.mid(end + 2).split(' ').value(1).toInt());
}

pid_t childOf(pid_t parent) {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (number && parentOf(pid) == parent) return pid;
    }
    return 0;
}

// Whether the process has a handler of its own for the signal (SigCgt of /proc/PID/status).
bool catches(pid_t pid, int signal) {
    for (const QByteArray& line : procFile(pid, "status").split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

struct SignalCase {
    const char* name;
    int signal;
};
void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseRequestFromOutside : public ::testing::TestWithParam<SignalCase> {};

// The unattended run of a form with a field off its place: it aligns the field and stores it. The
// server stops itself as it starts, so the run is waiting for it when the requests come; then it goes
// on. A request that ended the editor, or the server beneath it, would leave the field where it was.
TEST_P(CloseRequestFromOutside, IsRefusedAndTheRunAndItsServerGoOn) {
    const int signal = GetParam().signal;
    ProgramRun run;
    const TestDatabase& db = run.demo();
    const QStringList seeded = storedDesign(db);
    db.exec("UPDATE qxlmd301 SET xpos = 1, ypos = 30 WHERE cpac = 'tc' AND cfrm = '1100m0001' AND sequ = 2");
    const QString server = "Software\\Classes\\Zarn.Application";
    const QStringList program{"-c", "kill -STOP $$; exec \"$0\" --db \"$1\"", binDir() + "/calvoro-devserver",
                              run.database()};
    run.setMachine(server, "Program", platform::SettingValue::fromText("/bin/sh"));
    for (int i = 0; i < program.size(); ++i)
        run.setMachine(server, QString("Argument%1").arg(i + 1),
                       platform::SettingValue::fromText(program[i]));

    QProcess editor;
    editor.setProcessEnvironment(run.env());
    // Started as a terminal starts a job: a process group of its own, every signal at its default.
    editor.setChildProcessModifier([] {
        ::setpgid(0, 0);
        for (const int s : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) ::signal(s, SIG_DFL);
    });
    editor.start(binDir() + "/calvoro", {kDemoLineUnattended});
    ASSERT_TRUE(editor.waitForStarted(kTimeoutMs)) << editor.errorString().toStdString();
    const pid_t pid = pid_t(editor.processId());

    // Until the server has stopped itself and the editor watches for the requests.
    pid_t child = 0;
    QElapsedTimer waited;
    waited.start();
    while (!(child > 0 && stateOf(child) == 'T' && catches(pid, signal)) && waited.elapsed() < kTimeoutMs &&
           editor.state() == QProcess::Running) {
        if (child <= 0) child = childOf(pid);
        QThread::msleep(5);
    }
    ASSERT_TRUE(child > 0 && stateOf(child) == 'T') << "the server did not start and stop itself";
    ASSERT_TRUE(catches(pid, signal)) << "the editor does not watch for the request";

    EXPECT_EQ(::kill(pid, signal), 0) << "as a task manager or kill sends it";
    EXPECT_EQ(::kill(-pid, signal), 0) << "as a terminal sends it to its job";
    ASSERT_EQ(::kill(child, SIGCONT), 0);

    const bool finished = editor.waitForFinished(kTimeoutMs);
    if (!finished) editor.kill();
    const QString errors = QString::fromUtf8(editor.readAllStandardError());
    ASSERT_TRUE(finished) << errors.toStdString();
    ASSERT_EQ(editor.exitStatus(), QProcess::NormalExit) << "ended by the request";
    EXPECT_EQ(editor.exitCode(), 0) << errors.toStdString();
    EXPECT_EQ(storedDesign(db), seeded) << "the field moved back by the alignment was not stored";
    // Said once for the two requests sent one after the other, on the standard error the terminal shows.
    EXPECT_EQ(
        errors.split('\n').count("calvoro: the request to end the editor from outside (Ctrl+C, kill, its "
                                 "terminal closed) was refused; an unattended run goes on to its end"),
        1)
        << errors.toStdString();
    EXPECT_EQ(db.rows("SELECT count(*) FROM zz_form_dumps WHERE cpac = 'tc' AND cfrm = '1100m0001'")
                  .value(0)
                  .value(0),
              "1");
}

INSTANTIATE_TEST_SUITE_P(Signals, CloseRequestFromOutside,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGINT", SIGINT},
                                           SignalCase{"SIGQUIT", SIGQUIT}, SignalCase{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

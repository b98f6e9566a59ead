// The program's start, from just before it is spawned until its main window is first painted
// on the screen, on a fresh demo station, against a bare Qt window with the same Ming face
// (bench_startup_window) spawned the same way. Runs are interleaved, taking turns at going
// first; prints both medians, their ratio, and the median of each start's ratio to the bare
// start beside it. Under the X server of DISPLAY, or a bare Xvfb of its own (no window
// manager). Also prints the processor time each used (it ends at the first paint), which a busy
// machine disturbs less. BENCH_RUNS=<n> changes the number of runs (9); BENCH_PARTS=1 adds the
// medians of each start-up step (the ZHQ_STARTUP_TRACE marks). Not a test.
#include "startup/startupprobe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

extern char **environ;

namespace {

struct Mark
{
    QByteArray step;
    qint64 ns = 0;    // from just before the spawn
    qint64 cpuNs = 0; // processor time used so far
};

struct Run
{
    qint64 firstPaintNs = 0; // from just before the spawn
    qint64 cpuNs = 0;        // processor time of the whole run, which ends at the first paint
    std::vector<Mark> marks; // trace marks, in order
};

double medianMs(std::vector<qint64> ns)
{
    if (ns.empty())
        return 0;
    std::sort(ns.begin(), ns.end());
    return ns[ns.size() / 2] / 1e6;
}

std::vector<QByteArray> environmentWith(const QMap<QByteArray, QByteArray> &set, const QList<QByteArray> &unset)
{
    std::vector<QByteArray> env;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        const QByteArray name = entry.left(entry.indexOf('='));
        if (!set.contains(name) && !unset.contains(name))
            env.push_back(entry);
    }
    for (auto it = set.begin(); it != set.end(); ++it)
        env.push_back(it.key() + '=' + it.value());
    return env;
}

// Spawns program with its output in files; the time runs from just before the spawn.
std::optional<Run> timedRun(const QByteArray &program, const std::vector<QByteArray> &env, const QString &scratch)
{
    const QByteArray outPath = QFile::encodeName(scratch + QStringLiteral("/out"));
    const QByteArray errPath = QFile::encodeName(scratch + QStringLiteral("/err"));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char *> envp;
    for (const QByteArray &e : env)
        envp.push_back(const_cast<char *>(e.constData()));
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program.constData()), nullptr};

    pid_t pid = 0;
    const qint64 start = MonotonicNs();
    const int rc = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        std::fprintf(stderr, "bench_startup: cannot start %s\n", program.constData());
        return std::nullopt;
    }
    // A program that waits for someone (a message box) is ended after a minute.
    int status = 0;
    rusage usage{};
    for (int waited = 0; wait4(pid, &status, WNOHANG, &usage) == 0; ++waited) {
        if (waited == 6000) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            break;
        }
        usleep(10'000);
    }

    Run run;
    const auto ns = [](const timeval &t) { return qint64(t.tv_sec) * 1'000'000'000 + qint64(t.tv_usec) * 1000; };
    run.cpuNs = ns(usage.ru_utime) + ns(usage.ru_stime);
    QFile out(QString::fromLocal8Bit(outPath));
    if (out.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : out.readAll().split('\n'))
            if (line.startsWith("first-paint "))
                run.firstPaintNs = line.mid(12).toLongLong() - start;
    }
    QFile err(QString::fromLocal8Bit(errPath));
    const QByteArray messages = err.open(QIODevice::ReadOnly) ? err.readAll() : QByteArray();
    for (const QByteArray &line : messages.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 4 && f[0] == "trace")
            run.marks.push_back({f[3], f[1].toLongLong() - start, f[2].toLongLong()});
    }
    if (run.firstPaintNs <= 0) {
        std::fprintf(stderr, "bench_startup: %s showed no window; its messages:\n%s\n", program.constData(),
                     messages.constData());
        return std::nullopt;
    }
    return run;
}

// A bare Xvfb on a display it picks itself; ended with the benchmark.
class Xvfb
{
public:
    ~Xvfb()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

    QByteArray start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return {};
        const QByteArray fd = QByteArray::number(fds[1]);
        const char *argv[] = {"Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1280x1024x24", "-nolisten",
                              "tcp", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char **>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            m_pid = 0;
            return {};
        }
        QByteArray number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        return number.isEmpty() ? QByteArray() : ':' + number;
    }

private:
    pid_t m_pid = 0;
};

// Before each start: the X server has done the previous window's drawing, which it may still be
// busy with after the probe ended that program, so that no run pays for the one before it.
class ServerSettle
{
public:
    explicit ServerSettle(const QByteArray &display) : m_conn(xcb_connect(display.constData(), nullptr)) {}
    ~ServerSettle() { xcb_disconnect(m_conn); }

    void operator()()
    {
        usleep(100'000);
        std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    }

private:
    xcb_connection_t *m_conn;
};

bool runQuiet(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForFinished(120'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "bench_startup: %s %s failed\n", qPrintable(program), qPrintable(args.join(u' ')));
        return false;
    }
    return true;
}

void printSteps(const char *title, const std::vector<Run> &runs)
{
    if (runs.empty() || runs.front().marks.empty())
        return;
    std::printf("%s: median of each step, from the previous mark (ms): elapsed, processor\n", title);
    QList<QByteArray> order;
    for (const Mark &m : runs.front().marks)
        order.append(m.step);
    order.append("first-paint");
    QByteArray previous = "spawn";
    for (const QByteArray &step : order) {
        std::vector<qint64> wall, cpu;
        for (const Run &r : runs) {
            std::vector<Mark> marks = r.marks;
            marks.push_back({"first-paint", r.firstPaintNs, r.cpuNs});
            // A run whose window painted earlier than the first run's lacks the later marks.
            for (size_t k = 0; k < marks.size(); ++k)
                if (marks[k].step == step) {
                    wall.push_back(marks[k].ns - (k ? marks[k - 1].ns : 0));
                    cpu.push_back(marks[k].cpuNs - (k ? marks[k - 1].cpuNs : 0));
                    break;
                }
        }
        std::printf("  %-18s %7.1f %7.1f   (%s .. %s)\n", step.constData(), medianMs(wall), medianMs(cpu),
                    previous.constData(), step.constData());
        previous = step;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = qEnvironmentVariableIsSet("BENCH_RUNS") ? std::max(1, qEnvironmentVariableIntValue("BENCH_RUNS")) : 9;
    const bool parts = qEnvironmentVariableIntValue("BENCH_PARTS") != 0;

    const QString here = QCoreApplication::applicationDirPath();
    const QString program = QDir::cleanPath(here + QStringLiteral("/../app/ZHQ701"));
    const QString bare = here + QStringLiteral("/bench_startup_window");
    const QString demo = QStringLiteral(ZHQ_SOURCE_DIR "/demo");
    if (!QFile::exists(program) || !QFile::exists(bare)) {
        std::fprintf(stderr, "bench_startup: build ZHQ701 and bench_startup_window first\n");
        return 1;
    }

    Xvfb xvfb;
    QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        display = xvfb.start();
        if (display.isEmpty()) {
            std::fprintf(stderr, "bench_startup: no DISPLAY and Xvfb does not start\n");
            return 1;
        }
    }

    QTemporaryDir scratch;
    const QString station = scratch.path() + QStringLiteral("/station");
    if (!runQuiet(QStringLiteral("bash"), {demo + QStringLiteral("/setup-station"), station, program}))
        return 1;
    const QString runtime = station + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QMap<QByteArray, QByteArray> set = {
        {"DISPLAY", display},
        {"XDG_CONFIG_HOME", QFile::encodeName(station + QStringLiteral("/config"))},
        {"XDG_RUNTIME_DIR", QFile::encodeName(runtime)},
        {"ZHQ_STARTUP_PROBE", "1"},
        {"QT_QPA_PLATFORM", "xcb"},
    };
    if (parts)
        set.insert("ZHQ_STARTUP_TRACE", "1");
    const std::vector<QByteArray> env = environmentWith(set, {"WAYLAND_DISPLAY", "ZHQ_SCREENSHOT"});
    const QByteArray programExe = QFile::encodeName(station + QStringLiteral("/PROG/ZHQ701"));
    const QByteArray bareExe = QFile::encodeName(bare);

    // Every start finds the station as the store's menu leaves it: signed on, no lock left over
    // by the previous run (the probe ends the program without clean-up).
    ServerSettle settle(display);
    auto programRun = [&]() -> std::optional<Run> {
        if (!runQuiet(QStringLiteral("bash"), {demo + QStringLiteral("/handover"), station}))
            return std::nullopt;
        QFile::remove(runtime + QStringLiteral("/ZHQ701.lock"));
        settle();
        return timedRun(programExe, env, scratch.path());
    };
    auto bareRun = [&] {
        settle();
        return timedRun(bareExe, env, scratch.path());
    };

    // One start of each first, so that both find the files in the page cache.
    if (!programRun() || !bareRun())
        return 1;

    std::vector<Run> programRuns, bareRuns;
    for (int i = 0; i < runs; ++i) {
        // Turn about, so that neither always starts right after the other.
        std::optional<Run> p, b;
        if (i % 2 == 0) {
            p = programRun();
            b = p ? bareRun() : std::nullopt;
        } else {
            b = bareRun();
            p = b ? programRun() : std::nullopt;
        }
        if (!p || !b)
            return 1;
        programRuns.push_back(*p);
        bareRuns.push_back(*b);
    }
    const auto median = [](const std::vector<Run> &rs, qint64 Run::*field) {
        std::vector<qint64> v;
        for (const Run &r : rs)
            v.push_back(r.*field);
        return medianMs(v);
    };
    const double pm = median(programRuns, &Run::firstPaintNs), bm = median(bareRuns, &Run::firstPaintNs);
    const double pc = median(programRuns, &Run::cpuNs), bc = median(bareRuns, &Run::cpuNs);
    std::printf("start to first paint (medians of %d runs each, display %s):\n", runs, display.constData());
    std::printf("  elapsed    program %7.1f ms  bare window %7.1f ms  ratio %.2f\n", pm, bm, pm / bm);
    // The program's processor time up to the paint: steadier than the elapsed time on a busy machine.
    std::printf("  processor  program %7.1f ms  bare window %7.1f ms  ratio %.2f\n", pc, bc, pc / bc);
    // Each start against the bare one next to it: a machine whose speed drifts during the run
    // moves both alike, which the ratio of the medians above does not undo.
    std::vector<double> paired;
    for (size_t i = 0; i < programRuns.size(); ++i)
        paired.push_back(double(programRuns[i].firstPaintNs) / double(bareRuns[i].firstPaintNs));
    std::sort(paired.begin(), paired.end());
    std::printf("  paired     elapsed ratio, median %.2f (middle half %.2f to %.2f)\n", paired[paired.size() / 2],
                paired[paired.size() / 4], paired[paired.size() * 3 / 4]);
    if (parts) {
        printSteps("program", programRuns);
        printSteps("bare window", bareRuns);
    }
    return 0;
}

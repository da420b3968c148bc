#include "db/postgres/server/PgProcess.h"

#include "db/DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace db::pgprocess {

namespace {

// Everything the child needs, made before fork: after it only async-signal-safe calls are allowed.
struct Exec {
    std::vector<std::string> strings;
    std::vector<char*> argv;
    Exec(const QString& program, const QStringList& args)
    {
        strings.push_back(program.toStdString());
        for (const QString& a : args)
            strings.push_back(a.toStdString());
        for (std::string& s : strings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
    }
};

void writeAll(int fd, const char* s)
{
    size_t n = std::strlen(s);
    while (n > 0) {
        const ssize_t w = ::write(fd, s, n);
        if (w <= 0)
            return;
        s += w;
        n -= size_t(w);
    }
}

// In the child: become the account, ask for deathSignal when the thread that forked it ends (0: none), run
// the program. Reports a failure on errorFd and ends the child.
[[noreturn]] void becomeAndExec(const Account& account, const Exec& exec, int errorFd, int deathSignal, pid_t parent)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    // A process group of its own: Ctrl+C at a terminal goes to this program only, which stops its server
    // itself (a run command's test is stopped first); the death signal still ends the child with it.
    setpgid(0, 0);
    const char* step = "setgroups";
    if (account.switchTo
        && (setgroups(account.groups.size(), account.groups.data()) != 0 || (step = "setgid", setgid(account.gid) != 0)
            || (step = "setuid", setuid(account.uid) != 0))) {
        writeAll(errorFd, step);
        writeAll(errorFd, " failed\n");
        _exit(127);
    }
    // Set after the switch, which would clear it; a parent already gone is not waited for.
    if (deathSignal != 0 && (prctl(PR_SET_PDEATHSIG, deathSignal) != 0 || getppid() != parent))
        _exit(127);
    if (chdir("/") != 0) {
        // not fatal: the programs are given absolute paths
    }
    execv(exec.argv[0], exec.argv.data());
    writeAll(errorFd, "cannot run ");
    writeAll(errorFd, exec.argv[0]);
    writeAll(errorFd, ": ");
    writeAll(errorFd, std::strerror(errno));
    writeAll(errorFd, "\n");
    _exit(127);
}

void closeFrom(int first)
{
    if (close_range(unsigned(first), ~0U, 0) == 0)
        return;
    const long max = sysconf(_SC_OPEN_MAX);
    for (int fd = first; fd < (max > 0 && max < 65536 ? max : 65536); ++fd)
        close(fd);
}

} // namespace

Account serverAccount()
{
    Account a;
    a.uid = geteuid();
    a.gid = getegid();
    if (a.uid != 0) {
        const passwd* pw = getpwuid(a.uid);
        a.name = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(a.uid);
        return a;
    }
    std::vector<char> buf(16384);
    passwd pwd{};
    passwd* pw = nullptr;
    if (getpwnam_r("postgres", &pwd, buf.data(), buf.size(), &pw) != 0 || !pw)
        throw EDatabaseError(QStringLiteral("The PostgreSQL server cannot run as root, and there is no postgres "
                                            "account to run it under."));
    a.name = QStringLiteral("postgres");
    a.uid = pw->pw_uid;
    a.gid = pw->pw_gid;
    a.switchTo = true;
    int count = 32;
    a.groups.resize(size_t(count));
    while (getgrouplist(pw->pw_name, pw->pw_gid, a.groups.data(), &count) < 0)
        a.groups.resize(size_t(count));
    a.groups.resize(size_t(count));
    return a;
}

bool canReach(const Account& account, const QString& path, QString& blocked)
{
    if (!account.switchTo)
        return true;
    QString dir = QFileInfo(path).absoluteFilePath();
    QStringList chain;
    for (;;) {
        chain.prepend(dir);
        const QString parent = QFileInfo(dir).path();
        if (parent == dir)
            break;
        dir = parent;
    }
    for (const QString& d : chain) {
        struct stat st {};
        if (stat(QFile::encodeName(d).constData(), &st) != 0)
            return true; // not made yet: its parent was open, and it is made open below
        bool ok;
        if (st.st_uid == account.uid)
            ok = st.st_mode & S_IXUSR;
        else if (st.st_gid == account.gid
                 || std::find(account.groups.begin(), account.groups.end(), st.st_gid) != account.groups.end())
            ok = st.st_mode & S_IXGRP;
        else
            ok = st.st_mode & S_IXOTH;
        if (!ok) {
            blocked = d;
            return false;
        }
    }
    return true;
}

int run(const Account& account, const QString& program, const QStringList& args, QByteArray& output)
{
    output.clear();
    const Exec exec(program, args);
    const pid_t parent = getpid();
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return -1;
    }
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        closeFrom(3);
        // A program that is cut off takes its helper with it (the caller waits for it on this thread).
        becomeAndExec(account, exec, 2, SIGKILL, parent);
    }
    close(out[1]);
    char buf[4096];
    for (;;) {
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n > 0)
            output.append(buf, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// Servers are started from one thread that lasts as long as the program. A server is told to stop (SIGINT,
// a fast shutdown) when the thread that started it ends, so it never outlives the program, not even one
// that is killed; a worker thread that ends must not take the server with it.
class Launcher {
public:
    static Launcher& instance()
    {
        static Launcher* launcher = new Launcher; // never destroyed: its thread runs until the program ends
        return *launcher;
    }

    void run(const std::function<void()>& job)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return job_ == nullptr; });
        job_ = &job;
        done_ = false;
        wake_.notify_all();
        finished_.wait(lock, [this] { return done_; });
        job_ = nullptr;
        idle_.notify_all();
    }

private:
    Launcher()
    {
        std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            for (;;) {
                wake_.wait(lock, [this] { return job_ != nullptr && !done_; });
                (*job_)();
                done_ = true;
                finished_.notify_all();
            }
        }).detach();
    }

    std::mutex mutex_;
    std::condition_variable wake_, finished_, idle_;
    const std::function<void()>* job_ = nullptr;
    bool done_ = false;
};

pid_t spawnHere(const Account& account, const QString& program, const QStringList& args, const QString& logFile,
                QString& error)
{
    const Exec exec(program, args);
    const QByteArray log = QFile::encodeName(logFile);
    const pid_t parent = getpid();
    int report[2]; // closes on exec: nothing read means the program runs
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = QStringLiteral("Cannot start %1: %2").arg(program, QString::fromLocal8Bit(strerror(errno)));
        return -1;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        error = QStringLiteral("Cannot start %1: %2").arg(program, QString::fromLocal8Bit(strerror(errno)));
        return -1;
    }
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        if (report[1] != 3) {
            dup2(report[1], 3);
            fcntl(3, F_SETFD, FD_CLOEXEC);
        }
        closeFrom(4);
        // The log belongs to the account that runs the server, so it is opened after the switch.
        if (account.switchTo
            && (setgroups(account.groups.size(), account.groups.data()) != 0 || setgid(account.gid) != 0
                || setuid(account.uid) != 0)) {
            writeAll(3, "cannot switch to the server account");
            _exit(127);
        }
        const int fd = open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            writeAll(3, "cannot write the server log ");
            writeAll(3, log.constData());
            _exit(127);
        }
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
        // When this program ends, however it ends, the server is asked for a smart shutdown: it stops once
        // the last client has gone, so another program's session on it is not cut off.
        Account current; // already switched
        becomeAndExec(current, exec, 3, SIGTERM, parent);
    }
    close(report[1]);
    QByteArray failure;
    char buf[512];
    for (;;) {
        const ssize_t n = read(report[0], buf, sizeof buf);
        if (n > 0)
            failure.append(buf, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(report[0]);
    if (!failure.isEmpty()) {
        int status;
        waitpid(pid, &status, 0);
        error = QStringLiteral("Cannot start the PostgreSQL server: %1").arg(QString::fromLocal8Bit(failure).trimmed());
        return -1;
    }
    return pid;
}

} // namespace

pid_t spawn(const Account& account, const QString& program, const QStringList& args, const QString& logFile)
{
    pid_t pid = -1;
    QString error;
    Launcher::instance().run([&] { pid = spawnHere(account, program, args, logFile, error); });
    if (pid < 0)
        throw EDatabaseError(error);
    return pid;
}

bool alive(pid_t pid)
{
    if (pid <= 0)
        return false;
    int status;
    const pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid)
        return false; // our child, now reaped
    if (kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    // Not our child (a server left by an earlier run): an ended process may linger as a zombie.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray s = stat.readAll();
        const int close = s.lastIndexOf(')');
        if (close > 0 && close + 2 < s.size() && s[close + 2] == 'Z')
            return false;
    }
    return true;
}

} // namespace db::pgprocess

#include "platform/shell.h"

#include "platform/runtime.h"

#include "input_hold.h"
#include "shell_private.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <ftw.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

// The environment for the line: ours, in the C locale.
std::vector<QByteArray> lineEnvironment()
{
    std::vector<QByteArray> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "LC_ALL=", 7) != 0)
            env.emplace_back(*e);
    }
    // grep and sed pass every byte through unchanged only in the C locale.
    env.emplace_back("LC_ALL=C");
    return env;
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Reads what a pipe holds now, but never past ceiling bytes in all (0: no ceiling);
// false once it is at its end.
bool drain(int fd, QByteArray& into, qint64 ceiling = 0)
{
    char buffer[65536];
    for (;;) {
        qint64 room = sizeof buffer;
        if (ceiling > 0) {
            if (into.size() >= ceiling)
                return true;
            room = std::min(room, ceiling - into.size());
        }
        const ssize_t n = ::read(fd, buffer, static_cast<std::size_t>(room));
        if (n > 0) {
            into.append(buffer, n);
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Whether the shell has exited, leaving it unreaped: while it is a zombie its process id,
// which is also its group's id, cannot be given to another process.
bool hasExited(pid_t pid)
{
    siginfo_t info{};
    int result;
    do {
        result = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (result < 0 && errno == EINTR);
    // ECHILD: not ours to wait for any more (someone reaped it): gone all the same.
    return result < 0 || info.si_pid == pid;
}

// Reaps the shell; its wait status, or nullopt when there is none to be had.
std::optional<int> reap(pid_t pid)
{
    int status = 0;
    int result;
    do {
        result = ::waitpid(pid, &status, 0);
    } while (result < 0 && errno == EINTR);
    if (result != pid)
        return std::nullopt;
    return status;
}

constexpr int kGraceMs = 250;

// Ends the line's process group: SIGTERM, a short grace, SIGKILL; then reaps the shell.
// Its wait status, or nullopt when there is none to be had. Only system calls: the exit
// path uses it too.
std::optional<int> endGroup(pid_t pid, int exited)
{
    const pid_t group = pid;
    ::kill(-group, SIGTERM);
    if (exited >= 0) {
        pollfd fd{exited, POLLIN, 0};
        while (::poll(&fd, 1, kGraceMs) < 0 && errno == EINTR) {
        }
    } else {
        for (int waited = 0; waited < kGraceMs && !hasExited(pid); waited += 5) {
            const timespec pause{0, 5'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }
    // The shell is not reaped yet, so the group's id is still ours: what ignored SIGTERM
    // ends now.
    ::kill(-group, SIGKILL);
    return reap(pid);
}

// Cuts the regular file at path back to keep bytes when it has grown past them.
void cutBack(const char* path, off_t keep)
{
    struct stat after {};
    if (::stat(path, &after) != 0 || !S_ISREG(after.st_mode) || after.st_size <= keep)
        return;
    while (::truncate(path, keep) != 0 && errno == EINTR) {
    }
}

// --- starting the shell -------------------------------------------------------------------

// Everything the new process needs, made ready by this one: until it runs /bin/sh it
// shares this process's memory, so it may make system calls and nothing else (no
// allocation, no lock, no handler of ours).
struct SpawnPlan {
    const char* path = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    int out = -1;          // the write ends of the output pipes, to become 1 and 2
    int err = -1;
    pid_t parent = -1;     // this process
    int error = 0;         // set by the new process: why it could not run the shell
};

constexpr std::size_t kChildStack = 64 * 1024;

// The new process, when it cannot run the shell: tells why, and ends.
[[gnu::no_sanitize_address, gnu::no_sanitize_undefined]] int childFails(SpawnPlan* plan, long error)
{
    plan->error = static_cast<int>(error);
    ::syscall(SYS_exit_group, 127);
    return 127;
}

// The new process, on a stack of its own. System calls only, made directly: in a build with
// sanitizers no interceptor runs here either. Signals stay blocked (as this process blocked
// them around the clone) until every disposition is back to the default.
[[gnu::no_sanitize_address, gnu::no_sanitize_undefined]] int childMain(void* argument)
{
    auto* plan = static_cast<SpawnPlan*>(argument);
    // An all-zero kernel sigaction is SIG_DFL with no flags and an empty mask, whatever its
    // layout on this architecture; 64 bytes are more than any layout takes.
    const unsigned long defaultAction[8] = {};
    const unsigned long noSignals = 0;   // a kernel signal set: 64 bits
    for (long sig = 1; sig <= 64; ++sig)
        ::syscall(SYS_rt_sigaction, sig, defaultAction, nullptr, sizeof noSignals);   // SIGKILL, SIGSTOP: refused
    // The shell dies with the thread that starts it, however that ends, so the rest of its
    // line (the append) never starts. Should this process have ended before the request
    // took, the shell now has another parent: it does not start.
    if (::syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0)
        return childFails(plan, errno);
    if (::syscall(SYS_getppid) != plan->parent)
        return childFails(plan, ESRCH);
    if (::syscall(SYS_setpgid, 0, 0) != 0)
        return childFails(plan, errno);
    // Every source above 2 first, so that no dup3 below overwrites another's source (this
    // process may have been started with 0, 1 or 2 closed).
    int sources[3] = {static_cast<int>(::syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDONLY | O_CLOEXEC)), plan->out,
                      plan->err};
    for (int& fd : sources) {
        if (fd < 0)
            return childFails(plan, errno);
        if (fd <= 2) {
            fd = static_cast<int>(::syscall(SYS_fcntl, fd, F_DUPFD_CLOEXEC, 3));
            if (fd < 0)
                return childFails(plan, errno);
        }
    }
    for (int target = 0; target < 3; ++target)
        if (::syscall(SYS_dup3, sources[target], target, 0) != target)
            return childFails(plan, errno);
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &noSignals, nullptr, sizeof noSignals);
    ::syscall(SYS_execve, plan->path, plan->argv, plan->envp);
    return childFails(plan, errno);
}

// --- the runners, for the exit path ---------------------------------------------------------

constinit Shell* liveShells = nullptr;

// Removes what nftw finds, the deepest first.
int removeEntry(const char* path, const struct stat*, int type, FTW*)
{
    if (type == FTW_DP)
        ::rmdir(path);
    else
        ::unlink(path);
    return 0;
}

} // namespace

struct detail::ShellsAtExit {
    static void enlist(Shell* shell)
    {
        shell->nextLive_ = liveShells;
        if (liveShells)
            liveShells->previousLive_ = shell;
        liveShells = shell;
    }
    static void delist(Shell* shell)
    {
        if (shell->previousLive_)
            shell->previousLive_->nextLive_ = shell->nextLive_;
        else if (liveShells == shell)
            liveShells = shell->nextLive_;
        if (shell->nextLive_)
            shell->nextLive_->previousLive_ = shell->previousLive_;
        shell->previousLive_ = shell->nextLive_ = nullptr;
    }
    static void endAll()
    {
        for (Shell* shell = liveShells; shell; shell = shell->nextLive_) {
            Shell::Child& line = shell->running_;
            if (line.pid > 0) {
                const std::optional<int> status = endGroup(line.pid, line.exited);
                line.pid = -1;
                // A page that had been appended whole stays; any other is taken out.
                const bool succeeded = status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
                if (!succeeded && !shell->appendPath_.isEmpty())
                    cutBack(shell->appendPath_.constData(), shell->appendKeep_);
            }
            if (!shell->scratchFolder_.isEmpty())
                ::nftw(shell->scratchFolder_.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
        }
    }
};

void detail::endLinesAtExit() { ShellsAtExit::endAll(); }

void detail::setChildSignals()
{
    // Ignored (as some launchers and service managers leave it), or with SA_NOCLDWAIT, the
    // system reaps each line's shell by itself, and its status is lost.
    struct sigaction now {};
    if (::sigaction(SIGCHLD, nullptr, &now) != 0)
        return;
    const bool ignored = !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN;
    if (!ignored && !(now.sa_flags & SA_NOCLDWAIT))
        return;
    if (ignored) {
        now.sa_handler = SIG_DFL;
        now.sa_flags = 0;
        sigemptyset(&now.sa_mask);
    } else {
        now.sa_flags &= ~SA_NOCLDWAIT;
    }
    ::sigaction(SIGCHLD, &now, nullptr);
}

Shell::Shell() { detail::ShellsAtExit::enlist(this); }

Shell::~Shell() { detail::ShellsAtExit::delist(this); }

void Shell::Execute(const QString& commandLine)
{
    stdout_.clear();
    stderr_.clear();
    exitCode_ = -1;
    ended_ = false;
    cut_ = false;
    tooLong_ = false;
    // Once quitting, nothing more is started: the program only winds down.
    if (QuitRequested()) {
        ended_ = true;
        return;
    }
    Child& child = running_;
    const auto closeAll = qScopeGuard([&child] {
        child.pid = -1;
        closeFd(child.out);
        closeFd(child.err);
        closeFd(child.exited);
    });
    if (!spawn(commandLine, child))
        return;   // a shell that cannot start: no output, exit code -1
    wait(child);
}

bool Shell::spawn(const QString& commandLine, Child& child)
{
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return false;
    }
    child.out = outPipe[0];
    child.err = errPipe[0];

    const QByteArray line = commandLine.toUtf8();
    char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), const_cast<char*>(line.constData()),
                    nullptr};
    std::vector<QByteArray> environment = lineEnvironment();
    std::vector<char*> envp;
    for (QByteArray& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    SpawnPlan plan;
    plan.path = "/bin/sh";
    plan.argv = argv;
    plan.envp = envp.data();
    plan.out = outPipe[1];
    plan.err = errPipe[1];
    plan.parent = ::getpid();

    // As posix_spawn does, the new process shares this one's memory until it runs the
    // shell (this thread waits meanwhile): fork would copy it, and with a large application
    // that is most of the cost of a short line. Unlike posix_spawn, it can be given the
    // parent-death signal. All signals are blocked around the clone, so that no handler of
    // ours runs in the new process; it sets the default for each, then an empty mask.
    pid_t pid = -1;
    void* stack = ::mmap(nullptr, kChildStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack != MAP_FAILED) {
        sigset_t all, previous;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &previous);
        // Returns once the new process runs the shell or has ended.
        pid = ::clone(childMain, static_cast<char*>(stack) + kChildStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        ::munmap(stack, kChildStack);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (pid < 0 || plan.error != 0) {
        if (pid > 0)
            reap(pid);   // it has ended, with 127
        tooLong_ = pid > 0 && plan.error == E2BIG;
        return false;
    }
    child.pid = pid;

    ::fcntl(child.out, F_SETFL, O_NONBLOCK);
    ::fcntl(child.err, F_SETFL, O_NONBLOCK);
    child.exited = static_cast<int>(::syscall(SYS_pidfd_open, child.pid, 0));
    return true;
}

void Shell::wait(Child& child)
{
    QEventLoop loop;
    bool outOpen = true, errOpen = true, exited = false;
    auto check = [&] {
        if (!outOpen && !errOpen && exited)
            loop.quit();
    };

    // Output is taken as it arrives: a child blocked on a full pipe would never exit.
    QSocketNotifier outNotifier(child.out, QSocketNotifier::Read);
    QObject::connect(&outNotifier, &QSocketNotifier::activated, &loop, [&] {
        // One byte past the limit shows that the output does not fit.
        const bool open = drain(child.out, stdout_, outputLimit_ > 0 ? outputLimit_ + 1 : 0);
        if (outputLimit_ > 0 && stdout_.size() > outputLimit_) {
            cut_ = true;
            outNotifier.setEnabled(false);
            loop.quit();
            return;
        }
        if (!open) {
            outOpen = false;
            outNotifier.setEnabled(false);
        }
        check();
    });
    QSocketNotifier errNotifier(child.err, QSocketNotifier::Read);
    QObject::connect(&errNotifier, &QSocketNotifier::activated, &loop, [&] {
        if (!drain(child.err, stderr_)) {
            errOpen = false;
            errNotifier.setEnabled(false);
        }
        check();
    });
    std::unique_ptr<QSocketNotifier> exitNotifier;
    QTimer exitPoll;   // without a pidfd (an old kernel), the exit is polled
    auto onExit = [&] {
        if (!exited && hasExited(child.pid)) {
            exited = true;
            if (exitNotifier)
                exitNotifier->setEnabled(false);
            exitPoll.stop();
        }
        check();
    };
    if (child.exited >= 0) {
        exitNotifier = std::make_unique<QSocketNotifier>(child.exited, QSocketNotifier::Read);
        QObject::connect(exitNotifier.get(), &QSocketNotifier::activated, &loop, onExit);
    } else {
        QObject::connect(&exitPoll, &QTimer::timeout, &loop, onExit);
        exitPoll.start(2);
    }

    const detail::InputHold hold;
    auto running = [&] { return outOpen || errOpen || !exited; };
    while (running() && !QuitRequested() && !cut_) {
        loop.exec();
        // Quitting the application ends every event loop, and a new one returns at once
        // from then on: the events are then taken here.
        if (running() && !QuitRequested() && !cut_)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (running()) {
        ended_ = QuitRequested();
        endGroup(child.pid, child.exited);
        return;
    }
    const std::optional<int> status = reap(child.pid);
    if (status && WIFEXITED(*status))
        exitCode_ = WEXITSTATUS(*status);
}

void Shell::ExecuteAppending(const QString& commandLine, const FolderItem& target)
{
    const QByteArray path = QFile::encodeName(target.NativePath());
    struct stat before {};
    const bool existed = ::stat(path.constData(), &before) == 0;
    // Known to the exit path while the line runs.
    appendPath_ = path;
    appendKeep_ = existed && S_ISREG(before.st_mode) ? before.st_size : 0;
    const auto forget = qScopeGuard([this] { appendPath_.clear(); });
    Execute(commandLine);
    if (!ended_ && exitCode_ == 0)
        return;
    cutBack(path.constData(), appendKeep_);
}

QString Shell::ScratchShellPath()
{
    if (!scratch_) {
        // Not QDir::tempPath(): for a TMPDIR that does not exist it gives the empty path,
        // and the folder would be made at the root.
        QString parent = qEnvironmentVariable("TMPDIR");
        if (parent.isEmpty())
            parent = QStringLiteral("/tmp");
        // QTemporaryDir makes the folder owner-only and removes it with its content.
        auto dir = std::make_unique<QTemporaryDir>(QDir(parent).absolutePath() + QStringLiteral("/shell-XXXXXX"));
        if (!dir->isValid())
            return {};
        scratchFolder_ = QFile::encodeName(dir->path());
        scratch_ = std::move(dir);
    }
    return FolderItem(scratch_->filePath(QStringLiteral("scratch"))).ShellPath();
}

QString Shell::Result() const { return QString::fromUtf8(stdout_); }

} // namespace platform

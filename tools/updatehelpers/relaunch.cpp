// quorvel-relaunch PID PROGRAM [ARGUMENT...]
// Waits until the process PID has ended, then becomes PROGRAM with the arguments. The program starts it just
// before it quits after an update, so the new copy never meets the old one (and never takes it for a second
// copy). Gives up, starting nothing, when PID is still there after ten minutes.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kWaitLimitMs = 600000;
constexpr int kPollStepMs = 200;

enum Exit { kUsage = 2, kStillRunning = 3, kNotStarted = 4 };

bool parsePid(const char* text, pid_t* pid)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value <= 1 || value > 0x3fffffff)
        return false;
    *pid = static_cast<pid_t>(value);
    return true;
}

// Where pidfd is not available: ask every 0.2 s whether the process is still there.
bool waitByPolling(pid_t pid)
{
    for (int waited = 0; waited < kWaitLimitMs; waited += kPollStepMs) {
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        const timespec step { 0, kPollStepMs * 1000000L };
        ::nanosleep(&step, nullptr);
    }
    return false;
}

bool waitForEnd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH || waitByPolling(pid);
    pollfd watch { fd, POLLIN, 0 };
    int ready = -1;
    do
        ready = ::poll(&watch, 1, kWaitLimitMs);
    while (ready < 0 && errno == EINTR);
    ::close(fd);
    return ready > 0;
#else
    return waitByPolling(pid);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    pid_t pid = 0;
    if (argc < 3 || !parsePid(argv[1], &pid) || argv[2][0] != '/') {
        std::fprintf(stderr, "usage: quorvel-relaunch PID /absolute/program [argument...]\n");
        return kUsage;
    }
    // Out of the ending program's session, so that nothing it takes down takes this along.
    ::setsid();
    if (!waitForEnd(pid)) {
        std::fprintf(stderr, "quorvel-relaunch: process %d is still running; nothing started\n", int(pid));
        return kStillRunning;
    }
    ::execv(argv[2], argv + 2);
    std::fprintf(stderr, "quorvel-relaunch: cannot start %s: %s\n", argv[2], std::strerror(errno));
    return kNotStarted;
}

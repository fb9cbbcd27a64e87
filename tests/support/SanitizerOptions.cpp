#include "support/SanitizerOptions.h"

#include <cstdlib>

#if defined(__SANITIZE_THREAD__)
#define QV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QV_THREAD_SANITIZER 1
#endif
#endif

#ifdef QV_THREAD_SANITIZER
#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>
#endif

// The one place the test programs' sanitizer options live. The sanitizer runtimes read these hooks before main;
// options in the environment (ASAN_OPTIONS and the others) are read after them and win.
//
// AddressSanitizer: use after return and static initialisation order are checked as well. The leak check at
// exit walks each thread's dynamic TLS as the sanitizer recorded it; once a plug-in or Qt library with
// thread-local data was unloaded, that record can point at freed memory and the check itself crashes ("Tracer
// caught signal 11") after every test has passed. Not following __tls_get_addr avoids that; the check then
// leaves out only the thread-local blocks of libraries loaded after start-up (plug-ins, Qt plug-ins).
// LeakSanitizer: leaks inside Qt, GLib, fontconfig, D-Bus and the media libraries (caches they keep until exit)
// are suppressed by scripts/lsan.supp; leaks in our own code are still reported.
// UndefinedBehaviorSanitizer: the first finding ends the program, with its stack.
// ThreadSanitizer: its options come from scripts/tsan.sh (suppressions among them); here, only the way Qt
// starts programs is made one the checker understands (see clone below).

namespace {

#define QV_ASAN_OPTIONS "detect_stack_use_after_return=1:strict_init_order=1:intercept_tls_get_addr=0"
constexpr const char* kAsanOptions = QV_ASAN_OPTIONS;
constexpr const char* kLsanOptions
    = "suppressions=" QUORVEL_SOURCE_DIR_FALLBACK "/scripts/lsan.supp:print_suppressions=0";
constexpr const char* kUbsanOptions = "print_stacktrace=1:halt_on_error=1";

} // namespace

// The web view's own setting (views/WebPreview/QVWebEngineView.cpp), when a test program links it.
extern "C" __attribute__((weak)) const char* quorvel_web_engine_asan_options();

extern "C" {
// NOLINTNEXTLINE(bugprone-reserved-identifier): the runtime looks the hook up by this name
__attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    if (quorvel_web_engine_asan_options != nullptr)
        return QV_ASAN_OPTIONS ":new_delete_type_mismatch=0";
    return kAsanOptions;
}
// NOLINTNEXTLINE(bugprone-reserved-identifier): the runtime looks the hook up by this name
__attribute__((visibility("default"), used)) const char* __lsan_default_options()
{
    return kLsanOptions;
}
// NOLINTNEXTLINE(bugprone-reserved-identifier): the runtime looks the hook up by this name
__attribute__((visibility("default"), used)) const char* __ubsan_default_options()
{
    return kUbsanOptions;
}
}

void qvtest::exportSanitizerOptions()
{
    ::setenv("ASAN_OPTIONS", kAsanOptions, 0);
    ::setenv("LSAN_OPTIONS", kLsanOptions, 0);
    ::setenv("UBSAN_OPTIONS", kUbsanOptions, 0);
}

#ifdef QV_THREAD_SANITIZER
// QProcess starts a program with clone(CLONE_VM | CLONE_VFORK): the child runs in the parent's memory until it
// calls exec. ThreadSanitizer's clone hook treats every clone as a fork and runs its after-fork code in the
// child, which here writes the parent's own checker state: from then on the process counts as "forked while
// multi-threaded" (the next thread start dies unless die_after_fork=0) and the thread that started the program
// has its synchronisation ignored, so its locks go unseen and every value it hands over under a lock is reported
// as a race. Without CLONE_VM and CLONE_VFORK the same call is an ordinary fork, which the checker handles as
// such (the child gets its own copy of memory, stack included, and still execs at once); nothing else changes.
extern "C" __attribute__((visibility("default"), used)) int clone(
    int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    va_list rest;
    va_start(rest, arg);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    using Clone = int (*)(int (*)(void*), void*, int, void*, pid_t*, void*, pid_t*);
    // The next definition is the checker's own hook, which then calls the C library's.
    static const auto next = reinterpret_cast<Clone>(::dlsym(RTLD_NEXT, "clone"));
    constexpr int kSharedUntilExec = CLONE_VM | CLONE_VFORK;
    if ((flags & kSharedUntilExec) == kSharedUntilExec)
        flags &= ~kSharedUntilExec;
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
#endif

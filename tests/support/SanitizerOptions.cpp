#include "support/SanitizerOptions.h"

#include <cstdlib>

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
__attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    if (quorvel_web_engine_asan_options != nullptr)
        return QV_ASAN_OPTIONS ":new_delete_type_mismatch=0";
    return kAsanOptions;
}
__attribute__((visibility("default"), used)) const char* __lsan_default_options()
{
    return kLsanOptions;
}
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

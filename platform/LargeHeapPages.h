#pragma once

#include <optional>
#include <string>

// A large library is hundreds of megabytes of small objects, read as the program starts: with the kernel's
// 4 KiB pages a good part of that read goes in the first touch of each page. The C library backs its heap with
// the kernel's large pages when its tunables say so, and it reads them only as a process starts; so the program
// starts itself again, once, with that tunable set where the kernel gives large pages on request. Nothing
// changes where the tunable is set already, where the kernel gives them to every process anyway or never, or
// where starting again fails (the program then goes on as it is).
namespace LargeHeapPages {

// The tunables to start again with, from the ones set now (null when none) and the kernel's setting for large
// pages (the text of /sys/kernel/mm/transparent_hugepage/enabled); nothing when there is no need.
std::optional<std::string> tunablesToStartWith(const char* current, const std::string& kernelSetting);

// At the very start of main, before anything else: may replace the process with itself (same id, same
// arguments). The children it starts later inherit the tunable.
void startAgainWithThemIfUseful(char** argv);

} // namespace LargeHeapPages

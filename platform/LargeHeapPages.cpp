#include "platform/LargeHeapPages.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace LargeHeapPages {

namespace {
const char kTunablesVariable[] = "GLIBC_TUNABLES";
const char kLargePagesTunable[] = "glibc.malloc.hugetlb";
} // namespace

std::optional<std::string> tunablesToStartWith(const char* current, const std::string& kernelSetting)
{
    const std::string tunables = current != nullptr ? current : "";
    // Any setting of the tunable, ours from before or the user's own, is left as it is.
    if (tunables.find(kLargePagesTunable) != std::string::npos)
        return std::nullopt;
    // "always [madvise] never": the brackets mark the kernel's choice; only on request does the tunable matter.
    if (kernelSetting.find("[madvise]") == std::string::npos)
        return std::nullopt;
    const std::string ours = std::string(kLargePagesTunable) + "=1";
    return tunables.empty() ? ours : tunables + ":" + ours;
}

void startAgainWithThemIfUseful(char** argv)
{
    if (argv == nullptr || argv[0] == nullptr)
        return;
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    const std::string setting((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const char* current = std::getenv(kTunablesVariable);
    const std::optional<std::string> before = current != nullptr ? std::optional<std::string>(current) : std::nullopt;
    const std::optional<std::string> tunables = tunablesToStartWith(current, setting);
    if (!tunables || ::setenv(kTunablesVariable, tunables->c_str(), 1) != 0)
        return;
    ::execv("/proc/self/exe", argv);
    // Still here: the program goes on as it started, with the variable as it found it.
    if (before)
        ::setenv(kTunablesVariable, before->c_str(), 1);
    else
        ::unsetenv(kTunablesVariable);
}

} // namespace LargeHeapPages

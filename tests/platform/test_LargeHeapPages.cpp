#include "platform/LargeHeapPages.h"

#include <gtest/gtest.h>

namespace {

TEST(LargeHeapPages, StartsAgainOnlyWhereTheKernelGivesLargePagesOnRequestAndNoneWereAskedFor)
{
    const struct {
        const char* current;
        const char* kernel;
        std::optional<std::string> expected;
    } cases[] = {
        { nullptr, "always [madvise] never\n", "glibc.malloc.hugetlb=1" },
        { "glibc.malloc.check=3", "always [madvise] never\n", "glibc.malloc.check=3:glibc.malloc.hugetlb=1" },
        { "", "always [madvise] never\n", "glibc.malloc.hugetlb=1" },
        // Set already (by the start before, or by the user, to any value): no second start.
        { "glibc.malloc.hugetlb=1", "always [madvise] never\n", std::nullopt },
        { "glibc.malloc.check=3:glibc.malloc.hugetlb=0", "always [madvise] never\n", std::nullopt },
        // Every process has them, or none does, or the setting cannot be read: nothing to gain.
        { nullptr, "[always] madvise never\n", std::nullopt },
        { nullptr, "always madvise [never]\n", std::nullopt },
        { nullptr, "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.current ? c.current : "(unset)") + " / " + c.kernel);
        EXPECT_EQ(LargeHeapPages::tunablesToStartWith(c.current, c.kernel), c.expected);
    }
}

} // namespace

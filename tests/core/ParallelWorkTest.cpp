#include "framework/core/ParallelWork.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <thread>

namespace {

// The thread count is settled at the first call, so the process is pinned
// before it; this file holds no other test for that reason.
TEST(ParallelWork, ProcessPinnedToOneCoreRunsAllRangesInTheCaller)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    ASSERT_EQ(sched_getaffinity(0, sizeof one, &one), 0);
    int first = 0;
    while (!CPU_ISSET(first, &one))
        ++first;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);

    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<std::uint32_t> covered{0}, elsewhere{0};
    ZARV::parallelRanges(100000, 1, [&](std::uint32_t begin, std::uint32_t end) {
        covered += end - begin;
        if (std::this_thread::get_id() != caller)
            ++elsewhere;
    });
    EXPECT_EQ(covered.load(), 100000u);
    EXPECT_EQ(elsewhere.load(), 0u);
}

} // namespace

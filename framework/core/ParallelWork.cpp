/*
 * Splits a count into nearly equal ranges run on short-lived threads and the caller, or runs one
 * task at a time on a background thread. Both rely on a core count worked out once, at first use.
 * Exceptions are caught on the worker, kept as exception_ptr and raised in the caller after the
 * join; where no thread can be started, the work runs in the caller.
 */
#include "framework/core/ParallelWork.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace ZARV {

namespace {

constexpr std::uint32_t MOST_THREADS = 8;

// The cores this process may run on: a run pinned to one core (taskset, a
// container's CPU set) starts no workers it could only time-slice.
std::uint32_t usableCores()
{
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // Built without threads: none would start, so none is waited for.
    return 1;
#else
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::uint32_t(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
#endif
}

std::uint32_t cores()
{
    // hardware_concurrency() may give 0 when it does not know; the outer max turns that into 1.
    static const std::uint32_t count = std::max(1u, std::min(MOST_THREADS, usableCores()));
    return count;
}

} // namespace

std::uint32_t parallelParts(std::uint32_t count, std::uint32_t grain, std::uint32_t busy)
{
    const std::uint32_t free = cores() > busy ? cores() - busy : 1;
    // Dividing rounds down so that no range falls below grain: 100 items with grain 30 make at
    // most 3 parts.
    return std::max(1u, std::min(free, count / std::max(grain, 1u)));
}

void parallelRanges(std::uint32_t count, std::uint32_t grain,
                    const std::function<void(std::uint32_t, std::uint32_t)>& work, std::uint32_t busy)
{
    const std::uint32_t parts = parallelParts(count, grain, busy);
    if (parts == 1) {
        work(0, count);
        return;
    }
    // One slot for each part, so the threads store failures without a lock.
    std::vector<std::exception_ptr> failures(parts);
    std::vector<std::thread> threads;
    threads.reserve(parts);
    auto run = [&](std::uint32_t part) {
        try {
            // The product needs 64 bits. Each part ends where the next begins: 10 items in 3 parts
            // give 0-3, 3-6 and 6-10.
            work(std::uint32_t(std::uint64_t(count) * part / parts),
                 std::uint32_t(std::uint64_t(count) * (part + 1) / parts));
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    for (std::uint32_t part = 1; part < parts; ++part) {
        try {
            threads.emplace_back(run, part);
        } catch (const std::system_error&) {
            // No thread to be had: the caller does this part itself.
            run(part);
        }
    }
    run(0);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

BackgroundWork::BackgroundWork() : threaded(cores() > 1) {}

BackgroundWork::~BackgroundWork()
{
    if (thread.joinable())
        thread.join();
}

void BackgroundWork::start(std::function<void()> task)
{
    // Assigning to a std::thread that is still joinable would end the program. A failure of the
    // earlier task is raised here, and then the new task does not start.
    wait();
    if (!threaded) {
        task();
        return;
    }
    auto guarded = [this, task = std::move(task)] {
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    try {
        thread = std::thread(guarded);
    } catch (const std::system_error&) {
        guarded();
    }
}

void BackgroundWork::wait()
{
    if (thread.joinable())
        thread.join();
    // Emptied while raising, so that one failure is reported once.
    if (failure)
        std::rethrow_exception(std::exchange(failure, nullptr));
}

} // namespace ZARV

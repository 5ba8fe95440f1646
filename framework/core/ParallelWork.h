#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <thread>

namespace ZARV {

// Calls work(begin, end) on consecutive ranges that together cover 0 to
// count, on as many threads as there are cores (at most eight) less those
// `busy` elsewhere, each range at least `grain` long. The work of one range
// must not touch another's data. An exception from any range is raised
// again once all have ended.
void parallelRanges(std::uint32_t count, std::uint32_t grain,
                    const std::function<void(std::uint32_t, std::uint32_t)>& work, std::uint32_t busy = 0);
// How many ranges parallelRanges makes of that work; with one, it runs
// them in the caller.
std::uint32_t parallelParts(std::uint32_t count, std::uint32_t grain, std::uint32_t busy = 0);

// One task at a time on a second thread, so that the caller can prepare
// the next one meanwhile; on a single core the task runs in the caller.
class BackgroundWork {
public:
    BackgroundWork();
    ~BackgroundWork();

    // Waits for the task before, then starts this one.
    void start(std::function<void()> task);
    // Waits for the task; raises again what it raised.
    void wait();

private:
    bool threaded;
    std::thread thread;
    std::exception_ptr failure;
};

} // namespace ZARV

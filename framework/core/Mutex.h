#pragma once

#include <mutex>

namespace ZARV {

// Mutual exclusion with the framework's failure mapping.
class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    void unlock();

private:
    std::mutex mutex;
};

} // namespace ZARV

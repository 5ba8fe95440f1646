/*
 * Forwards to std::mutex, turning a std::system_error raised while locking into the framework's
 * AcquireException.
 */
#include "framework/core/Mutex.h"

#include "framework/core/Exception.h"

#include <system_error>

namespace ZARV {

void Mutex::lock()
{
    try {
        mutex.lock();
    } catch (const std::system_error&) {
        throw AcquireException("mutex");
    }
}

void Mutex::unlock() { mutex.unlock(); }

} // namespace ZARV

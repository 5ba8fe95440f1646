/*
 * Writes an exception report, preceded by any context, under a mutex released on both the normal
 * and the throwing path.
 */
#include "framework/stream/ExceptionWriter.h"

#include <sstream>

namespace ZARV {

void ExceptionWriter::handle(const Exception& exception, const std::string& context)
{
    mutex.lock();
    try {
        if (!context.empty())
            writer << "context: " << context << "> ";
        std::ostringstream report;
        writeReport(exception, report);
        writer << report.str();
    } catch (...) {
        mutex.unlock();
        throw;
    }
    mutex.unlock();
}

} // namespace ZARV

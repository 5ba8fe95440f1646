#pragma once

#include "framework/core/Exception.h"
#include "framework/core/Mutex.h"
#include "framework/stream/TextWriter.h"

#include <string>

namespace ZARV {

class ExceptionHandler {
public:
    virtual ~ExceptionHandler() = default;
    virtual void handle(const Exception& exception, const std::string& context) = 0;
};

// Writes whole reports, one at a time, to a stream.
class ExceptionWriter : public ExceptionHandler {
public:
    explicit ExceptionWriter(WriteStream& stream) : writer(stream) {}
    void handle(const Exception& exception, const std::string& context) override;

private:
    Mutex mutex;
    TextWriter writer;
};

} // namespace ZARV

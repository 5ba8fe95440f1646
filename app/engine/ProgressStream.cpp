/*
 * Forwards reads to another stream and reports the share consumed; bytes read again after a seek
 * count again, so the share is capped at 1.
 */
#include "app/engine/ProgressStream.h"

#include <algorithm>
#include <utility>

namespace Quilto {

ProgressStream::ProgressStream(ZARV::RandomReadStream& stream, std::function<void(double)> progress)
    : stream(stream), progress(std::move(progress)), total(stream.size())
{
    position = stream.tell();
}

void ProgressStream::read(void* destination, std::uint64_t count)
{
    stream.read(destination, count);
    position += count;
    consumed += count;
    if (consumed < next || total == 0)
        return;
    progress(double(std::min(consumed, total)) / double(total));
    // Under 64 bytes the division gives 0, hence the minimum of 1.
    next = consumed + std::max<std::uint64_t>(total / 64, 1);
}

void ProgressStream::seek(std::uint64_t to)
{
    stream.seek(to);
    position = to;
}

} // namespace Quilto

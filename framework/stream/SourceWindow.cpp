#include "framework/stream/SourceWindow.h"

#include "framework/core/Exception.h"

#include <algorithm>
#include <cstring>

namespace ZARV {

namespace {

// Larger remainders (a picture at the head of a huge stream) are read from
// the stream itself.
constexpr std::uint64_t LARGEST_WINDOW = std::uint64_t(1) << 30;
// Large enough that its reads cost little beside the decoding, small
// enough to stay in the caches.
constexpr std::uint64_t BUFFER = std::uint64_t(1) << 18;

} // namespace

std::unique_ptr<SourceWindow> SourceWindow::open(ReadStream& source)
{
    auto* random = dynamic_cast<RandomReadStream*>(&source);
    if (!random)
        return nullptr;
    std::uint64_t origin = 0, end = 0;
    try {
        origin = random->tell();
        end = random->size();
    } catch (const Exception&) {
        // Pipes cannot tell or seek.
        return nullptr;
    }
    if (end < origin || end - origin > LARGEST_WINDOW)
        return nullptr;
    return std::unique_ptr<SourceWindow>(new SourceWindow(*random, origin, end - origin));
}

SourceWindow::SourceWindow(RandomReadStream& source, std::uint64_t origin, std::uint64_t length)
    : source(source), origin(origin), length(length), bytes(std::min(length, BUFFER))
{
}

std::uint64_t SourceWindow::span(std::uint64_t at, const std::uint8_t*& start)
{
    const std::uint64_t wanted = std::min(LOOKAHEAD, length - at);
    if (at < first || at + wanted > last) {
        // Bytes just before are kept too, for a reader that steps back a little.
        first = at > LOOKAHEAD ? at - LOOKAHEAD : 0;
        last = first + std::min<std::uint64_t>(bytes.size(), length - first);
        source.seek(origin + first);
        source.read(bytes.data(), last - first);
    }
    start = bytes.data() + (at - first);
    return last - at;
}

void SourceWindow::read(void* destination, std::uint64_t count)
{
    if (count > length - position) {
        source.seek(origin + position);
        source.read(destination, count);
        // Only a stream that grew gets here; the window cannot follow it.
        throw ZARV::StreamException("Failed to read from input stream. ");
    }
    auto* target = static_cast<std::uint8_t*>(destination);
    while (count > 0) {
        const std::uint8_t* start;
        const std::uint64_t piece = std::min(count, span(position, start));
        std::memcpy(target, start, piece);
        target += piece;
        position += piece;
        count -= piece;
    }
}

void SourceWindow::seek(std::uint64_t to) { position = std::min(to, length); }

void SourceWindow::release() { source.seek(origin + position); }

} // namespace ZARV

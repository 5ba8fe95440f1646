#include "framework/jpeg/SourceWindow.h"

#include "framework/core/Exception.h"

#include <algorithm>
#include <cstring>

namespace ZARV::Jpeg {

namespace {

// Larger remainders (a picture at the head of a huge stream) are read from
// the stream itself.
constexpr std::uint64_t LARGEST_WINDOW = std::uint64_t(1) << 30;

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
    : source(source), origin(origin), bytes(length)
{
    source.read(bytes.data(), length);
}

void SourceWindow::read(void* destination, std::uint64_t count)
{
    if (count > bytes.size() - position) {
        source.seek(origin + position);
        source.read(destination, count);
        // Only a stream that grew gets here; the window cannot follow it.
        throw ZARV::StreamException("Failed to read from input stream. ");
    }
    if (count == 0)
        return;
    std::memcpy(destination, bytes.data() + position, count);
    position += count;
}

void SourceWindow::seek(std::uint64_t to) { position = std::min<std::uint64_t>(to, bytes.size()); }

void SourceWindow::release() { source.seek(origin + position); }

} // namespace ZARV::Jpeg

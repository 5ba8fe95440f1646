/*
 * Keeps named entries in a chain of blocks on one random-access stream, with an index from each
 * name to the chunks that hold its bytes. Loading walks the chain from position 0, checks each
 * block's head and merges its records into the index. For writing, writable() must agree first,
 * startBlock() puts a placeholder at blockStart, the data follows, and commit() replaces the
 * placeholder by the real head and passes it to the same merge(). After loading starts, blockStart
 * moves only in merge(), so a block that is not committed leaves index and end as they were.
 */
#include "framework/stream/Archive.h"

#include "framework/core/Convert.h"
#include "framework/core/TypeName.h"
#include "framework/stream/BufferStream.h"
#include "framework/stream/SizeMeasureWriteStream.h"
#include "framework/stream/StreamPump.h"

#include <algorithm>
#include <exception>
#include <typeinfo>

namespace ZARV {

namespace {

// Serialized size of an entry record with an empty name, offset 0 and size 0.
const std::uint64_t emptyEntrySize = 36;
// Room per entry for the digits of its numbers.
const std::uint64_t numberRoom = 24;
const std::uint64_t emptyWideHeaderSize = 12;
const std::uint64_t leaderSize = 4;
const std::uint64_t trailerSize = 8;

// Estimates the header's size before any data is written, because the data lies behind the header.
// One entry with a five-letter name gets (36 + 24) * 1 + 12 + 5 = 77 bytes. A header that needs
// more is handled by commit().
std::uint64_t headerRoom(std::uint64_t entries, std::uint64_t nameBytes)
{
    return (emptyEntrySize + numberRoom) * entries + emptyWideHeaderSize + nameBytes;
}

std::string indexTypeName()
{
    const std::string s = typeName<std::string>();
    const std::string entry = "struct ZARV::Archive::IndexEntry";
    return "class std::map<" + s + "," + entry + ",struct std::less<" + s +
           " >,class std::allocator<struct std::pair<" + s + " const ," + entry + "> > >";
}

std::uint64_t serializedSize(Serializable& record)
{
    SizeMeasureWriteStream measure;
    serializeTo(measure, record);
    return measure.size;
}

} // namespace

// Writes at its own position, so that readers of the same stream cannot move it.
class Archive::BlockWriteStream : public WriteStream {
public:
    BlockWriteStream(RandomWriteStream& target, std::uint64_t position) : target(target), position(position) {}
    void write(const void* source, std::uint64_t count) override
    {
        target.seek(position);
        target.write(source, count);
        position += count;
    }

    RandomWriteStream& target;
    std::uint64_t position;
};

Archive::Header::Entry::Entry(const std::string& name, std::int64_t offset, std::uint64_t size, std::uint64_t append)
    : name(name)
{
    // The numbers are stored as decimal text, so a record's size depends on their digits.
    parameters.set("offset", std::to_string(offset));
    parameters.set("size", std::to_string(size));
    if (append != 0)
        parameters.set("append", std::to_string(append));
}

void Archive::Header::serialize(Serialization& s)
{
    s(entries);
    if (wide) {
        s(length);
    } else {
        // One path serves both directions: writing sends this copy, reading fills it, and the
        // assignment below widens it back into length.
        std::uint32_t narrow = std::uint32_t(length);
        s(narrow);
        length = narrow;
    }
}

Archive::Archive(RandomReadStream& stream) : reader(stream), writer(nullptr) { load(); }

Archive::Archive(RandomReadWriteStream& stream) : reader(stream), writer(&stream) { load(); }

Archive::~Archive() = default;

void Archive::load()
{
    state_ = NORMAL;
    failure.reset();
    blockStart = 0;
    index.clear();
    reader.seek(0);
    // An empty stream is an archive without entries in state NORMAL, so it can take its first
    // block.
    if (reader.atEnd())
        return;
    const std::uint64_t total = reader.size();
    for (;;) {
        Leader leader;
        if (!readRecord(leader)) {
            state_ = INCOMPLETE_LEADER;
            return;
        }
        if (leader.magic[0] != 'Z' || leader.magic[1] != 'Q' || leader.reserved != 0) {
            state_ = INVALID_LEADER;
            return;
        }
        if (leader.version > 1) {
            state_ = FUTURE_LEADER;
            return;
        }
        Header header(leader.version == 1);
        if (!readRecord(header)) {
            state_ = INCOMPLETE_HEADER;
            return;
        }
        Trailer trailer;
        if (!readRecord(trailer)) {
            state_ = INCOMPLETE_TRAILER;
            return;
        }
        // The placeholder of startBlock() has 0 in both fields, and ~0 is not 0, so a block that
        // was begun but not committed stops the walk here.
        if (trailer.complement != ~trailer.check) {
            state_ = INVALID_TRAILER;
            return;
        }
        // The check is computed by serializing the parsed records again. The header must therefore
        // keep the width it was read with, or its length field would yield other bytes.
        if (headCheck(leader, header) != trailer.check) {
            state_ = CRC_MISSMATCH;
            return;
        }
        // A block reaching beyond the stream was cut short; its successor cannot be found.
        if (header.length > total - blockStart) {
            // The entries are still listed and can be looked up, but the state set next makes
            // writable() refuse.
            merge(header);
            state_ = INCOMPLETE_LEADER;
            return;
        }
        merge(header);
        // With length 0, blockStart has not moved, and going on would read the same block forever.
        if (header.length == 0)
            return;
        reader.seek(blockStart);
        if (reader.atEnd())
            return;
    }
}

bool Archive::readRecord(Serializable& record)
{
    try {
        deserializeFrom(reader, record);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// Applies the records in their stored order, so a later one for the same name acts on the result
// of an earlier one; rename() depends on this when both names are equal.
void Archive::merge(const Header& header)
{
    for (const Header::Entry& record : header.entries.items) {
        const Parameters& parameters = record.parameters;
        if (!parameters.has("offset") || !parameters.has("size")) {
            index.erase(record.name);
            continue;
        }
        const auto offset = Text::convert<std::int64_t>(parameters.get("offset"));
        const auto size = Text::convert<std::uint64_t>(parameters.get("size"));
        const bool append = parameters.has("append");
        if (append)
            Text::convert<std::uint64_t>(parameters.get("append"));
        // Offsets count from the start of this block and may be negative, to reach data in earlier
        // blocks. The unsigned sum wraps as needed: blockStart 500 and offset -300 give 200.
        // Narrow headers wrap at 32 bits instead.
        std::uint64_t position = blockStart + std::uint64_t(offset);
        if (!header.wide)
            position = std::uint32_t(position);
        // The lookup creates the entry, so a record of size 0 still makes the name exist. It adds
        // no chunk, which keeps every chunk in the index non-empty.
        IndexEntry& entry = index[record.name];
        if (!append)
            entry.chunks.clear();
        if (size != 0)
            entry.chunks.push_back({position, size});
    }
    // Comes last, since the positions above are relative to the old value.
    blockStart += header.length;
}

const Archive::IndexEntry& Archive::find(const std::string& name) const
{
    const auto found = index.find(name);
    if (found == index.end())
        throw NotFoundException<std::string>(name, indexTypeName());
    return found->second;
}

std::uint64_t Archive::entrySize(const std::string& name) const
{
    std::uint64_t total = 0;
    for (const IndexEntry::Chunk& chunk : find(name).chunks)
        total += chunk.size;
    return total;
}

std::unique_ptr<Package::PackageIterator> Archive::iterate() { return std::make_unique<EntryIterator>(index); }

bool Archive::exists(const std::string& name) { return index.count(name) != 0; }

std::uint32_t Archive::size(const std::string& name) { return std::uint32_t(entrySize(name)); }

// An unknown name gives null here, whereas find() throws. Only one reader can be open at a time;
// its destructor frees the place.
std::unique_ptr<Package::Reader> Archive::openReader(const std::string& name)
{
    const auto found = index.find(name);
    if (found == index.end())
        return nullptr;
    if (reading)
        throw AccessException("read access", "archive is already being read");
    return std::make_unique<EntryReader>(*this, found->second);
}

RandomWriteStream& Archive::writable()
{
    if (state_ != NORMAL || failure)
        throw ArchiveImpairedException(state_, failure.get());
    // Between startBlock() and commit(), blockStart and reserve belong to the open block. A second
    // writer would overwrite its placeholder.
    if (writing)
        throw AccessException("write access", "archive is already being written");
    if (!writer)
        throw AccessException("archive", "it is read-only");
    return *writer;
}

std::unique_ptr<Package::Writer> Archive::openWriter(const std::string& name)
{
    return std::make_unique<EntryWriter>(*this, name, false);
}

std::unique_ptr<Package::Writer> Archive::openAppender(const std::string& name)
{
    return std::make_unique<EntryWriter>(*this, name, true);
}

void Archive::insert(Package& source, bool replace)
{
    writable();
    // The names are gathered before the first byte is written, because the header room depends on
    // their count and length.
    std::vector<std::string> names;
    std::uint64_t nameBytes = 0;
    for (auto entry = source.iterate(); entry->valid(); entry->next()) {
        const std::string name = entry->name();
        if (replace || !exists(name)) {
            names.push_back(name);
            nameBytes += name.size();
        }
    }
    if (names.empty())
        return;

    // Blocks other writers while the source delivers data, and clears the flag on an exception
    // too. The index and blockStart are then unchanged, so the next block starts at the same
    // place.
    struct Busy {
        bool& flag;
        explicit Busy(bool& flag) : flag(flag) { flag = true; }
        ~Busy() { flag = false; }
    } busy(writing);
    BlockWriteStream sink(*writer, startBlock(headerRoom(names.size(), nameBytes)));
    Header header;
    for (const std::string& name : names) {
        const std::int64_t offset = std::int64_t(sink.position - blockStart);
        const std::uint32_t size = source.size(name);
        const auto entry = source.openReader(name);
        if (!entry)
            throw NotFoundException<std::string>(name, "the source package");
        StreamPump(&entry->stream(), &sink, 8192).pump(size);
        header.entries.items.emplace_back(name, offset, size, 0);
    }
    commit(header, sink.position);
}

void Archive::remove(const std::string& name)
{
    writable();
    // Called for its exception: an unknown name must not leave a removal record. The data of a
    // removed entry stays in the stream.
    find(name);
    Header header;
    header.entries.items.emplace_back(name);
    commitWithoutData(header);
}

void Archive::rename(const std::string& name, const std::string& newName)
{
    writable();
    const IndexEntry entry = find(name);
    Header header;
    header.entries.items.emplace_back(name);
    // An empty entry has no chunks, so the loop below would write nothing and the name would be
    // lost.
    if (entry.chunks.empty())
        header.entries.items.emplace_back(newName, 0, 0, 0);
    std::uint64_t earlier = 0;
    for (const IndexEntry::Chunk& chunk : entry.chunks) {
        // No data is copied; the new records point back at the old chunks. For chunks of 100 and
        // 50 bytes the append values are 0 and 100: the first record replaces whatever newName
        // held, the second extends it.
        header.entries.items.emplace_back(newName, std::int64_t(chunk.position - blockStart), chunk.size, earlier);
        earlier += chunk.size;
    }
    commitWithoutData(header);
}

// Fills the space up to the data with an empty head and zeros. With room 77 the data starts 4 + 77
// + 8 = 89 bytes after blockStart. The room is kept in reserve for commit() to compare with.
std::uint64_t Archive::startBlock(std::uint64_t room)
{
    Leader leader;
    Header header;
    Trailer trailer;
    scratch.setSize(0);
    BufferStream bytes(scratch);
    serializeTo(bytes, leader);
    serializeTo(bytes, header);
    serializeTo(bytes, trailer);
    RandomWriteStream& out = *writer;
    out.seek(blockStart);
    out.write(scratch.constData(), scratch.size());
    const std::uint64_t dataStart = blockStart + leaderSize + room + trailerSize;
    std::uint8_t zeros[4096] = {};
    for (std::uint64_t at = blockStart + scratch.size(); at < dataStart;) {
        const std::uint64_t piece = std::min<std::uint64_t>(sizeof zeros, dataStart - at);
        out.write(zeros, piece);
        at += piece;
    }
    reserve = room;
    return dataStart;
}

void Archive::commit(Header& header, std::uint64_t dataEnd)
{
    header.length = dataEnd - blockStart;
    Leader leader;
    if (serializedSize(leader) + serializedSize(header) - leaderSize <= reserve) {
        writeBlockHead(header, blockStart);
        merge(header);
        return;
    }
    // The header outgrew its room: close the data block with an empty header and
    // list the entries in a second block, relative to it.
    Header closing;
    closing.length = header.length;
    writeBlockHead(closing, blockStart);
    merge(closing);
    for (Header::Entry& record : header.entries.items) {
        const auto offset = Text::convert<std::int64_t>(record.parameters.get("offset"));
        // merge(closing) has moved blockStart by closing.length, so the offsets shrink by as much.
        // An offset of 89 after a block of 1000 bytes becomes -911, which leads to the same
        // position.
        record.parameters.set("offset", std::to_string(offset - std::int64_t(closing.length)));
    }
    commitWithoutData(header);
}

void Archive::commitWithoutData(Header& header)
{
    Leader leader;
    // The header is measured before its length is set, which relies on the length field taking the
    // same number of bytes for every value.
    header.length = serializedSize(leader) + serializedSize(header) + trailerSize;
    writeBlockHead(header, blockStart);
    merge(header);
}

// Leaves the serialized leader and header in scratch, where writeBlockHead() picks them up.
std::uint32_t Archive::headCheck(Leader& leader, Header& header)
{
    scratch.setSize(0);
    BufferStream bytes(scratch);
    serializeTo(bytes, leader);
    serializeTo(bytes, header);
    crc.reset(0xFFFFFFFF);
    crc.update(scratch.constData(), scratch.size());
    return ~crc.value();
}

void Archive::writeBlockHead(Header& header, std::uint64_t position)
{
    Leader leader;
    Trailer trailer;
    trailer.check = headCheck(leader, header);
    trailer.complement = ~trailer.check;
    RandomWriteStream& out = *writer;
    out.seek(position);
    // These are the very bytes headCheck() has just summed; nothing may use scratch in between.
    // The trailer follows the header directly, and unused room before the data stays zero.
    out.write(scratch.constData(), scratch.size());
    serializeTo(out, trailer);
    out.flush();
}

Archive::EntryIterator::EntryIterator(const std::map<std::string, IndexEntry>& index)
{
    for (const auto& entry : index)
        names.push_back(entry.first);
}

std::string Archive::EntryIterator::name() const
{
    if (!valid())
        throw IteratorException();
    return names[position];
}

void Archive::EntryIterator::next()
{
    if (!valid())
        throw IteratorException();
    ++position;
}

// The stream gets its own copy of the chunks, so replacing or removing the entry meanwhile does
// not disturb an open reader.
Archive::EntryReader::EntryReader(Archive& archive, const IndexEntry& entry)
    : archive(archive), input(archive.reader, entry.chunks)
{
    archive.reading = true;
}

Archive::EntryReader::~EntryReader() { archive.reading = false; }

void Archive::EntryReader::ArchiveReadStream::read(void* destination, std::uint64_t count)
{
    auto* bytes = static_cast<std::uint8_t*>(destination);
    // Starts with left at 0, so the first pass only fetches a chunk. Reading 120 bytes from chunks
    // of 100 and 50 takes 100, moves on, then takes 20 and leaves 30. A read past the end delivers
    // what is left before it throws.
    while (count > left) {
        const std::uint64_t piece = left;
        readHere(bytes, piece);
        bytes += piece;
        count -= piece;
        if (next == chunks.size())
            throw StreamException("Attempted to read over end of stream. ");
        position = chunks[next].position;
        left = chunks[next].size;
        ++next;
    }
    readHere(bytes, count);
}

void Archive::EntryReader::ArchiveReadStream::readHere(std::uint8_t* destination, std::uint64_t count)
{
    if (count == 0)
        return;
    // The archive's stream is shared; its position belongs to whoever used it last.
    source.seek(position);
    source.read(destination, count);
    position += count;
    left -= count;
}

// Starts a block for its entry at once and again at the first write after each
// flush; a flush commits the block.
class Archive::EntryWriter::EntryStream : public WriteStream {
public:
    EntryStream(Archive& archive, const std::string& name, bool append) : archive(archive), name(name), append(append)
    {
        begin();
    }

    void write(const void* source, std::uint64_t count) override
    {
        if (!sink)
            begin();
        sink->write(source, count);
    }

    void flush() override
    {
        if (!sink)
            return;
        const std::uint64_t written = sink->position - dataStart;
        // Later blocks of the same writer continue what it committed before.
        const std::uint64_t earlier = (append || committed) && archive.exists(name) ? archive.entrySize(name) : 0;
        Header header;
        // The offset and the earlier size must be taken before commit() moves blockStart and
        // changes the index. A plain writer flushing 100 and then 50 bytes records no append value
        // first, which replaces the entry, and then 100, which extends it.
        header.entries.items.emplace_back(name, std::int64_t(dataStart - archive.blockStart), written, earlier);
        const std::uint64_t dataEnd = sink->position;
        // Dropped before the commit, so that if it throws, the flush in the destructor does not
        // try the same block again.
        sink.reset();
        archive.commit(header, dataEnd);
        committed = true;
    }

private:
    void begin()
    {
        dataStart = archive.startBlock(headerRoom(1, name.size()));
        sink = std::make_unique<BlockWriteStream>(*archive.writer, dataStart);
    }

    Archive& archive;
    const std::string name;
    const bool append;
    bool committed = false;
    std::uint64_t dataStart = 0;
    std::unique_ptr<BlockWriteStream> sink;
};

Archive::EntryWriter::EntryWriter(Archive& archive, const std::string& name, bool append) : archive(archive)
{
    // Must come first: the stream starts its block at once and needs a writer that is not null.
    // The flag is set last, because a throwing constructor gets no destructor call to clear it.
    archive.writable();
    output = std::make_unique<EntryStream>(archive, name, append);
    archive.writing = true;
}

Archive::EntryWriter::~EntryWriter()
{
    // A destructor must not let exceptions out, so the failure is stored, and writable() reports
    // it on the next attempt to write. Reading stays possible.
    try {
        output->flush();
    } catch (const Exception& exception) {
        archive.failure.reset(exception.clone());
    } catch (const std::exception& exception) {
        archive.failure = std::make_unique<CppException>(exception.what(), readableTypeName(typeid(exception)));
    }
    archive.writing = false;
}

WriteStream& Archive::EntryWriter::stream() { return *output; }

} // namespace ZARV

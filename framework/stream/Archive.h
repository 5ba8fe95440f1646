#pragma once

#include "framework/core/Exception.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/Crc32.h"
#include "framework/stream/Package.h"
#include "framework/stream/Parameters.h"
#include "framework/stream/Serialization.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ZARV {

// A package over a random-access stream: an append-only chain of blocks, each
// with a CRC-protected header that adds, extends, replaces or removes entries.
class Archive : public Package {
public:
    // Damage states, as carried by ArchiveImpairedException.
    enum State : std::uint32_t {
        NORMAL = 0,
        INCOMPLETE_LEADER = 1,
        INCOMPLETE_HEADER = 2,
        INCOMPLETE_TRAILER = 3,
        INVALID_LEADER = 4,
        FUTURE_LEADER = 5,
        INVALID_TRAILER = 6,
        CRC_MISSMATCH = 7,
    };

    struct Leader : Serializable {
        void serialize(Serialization& s) override { s(magic[0])(magic[1])(version)(reserved); }
        std::uint8_t magic[2] = {'Z', 'Q'};
        std::uint8_t version = 1;
        std::uint8_t reserved = 0;
    };

    struct Header : Serializable {
        struct Entry : Serializable {
            Entry() = default;
            // A removal record: no offset, no size.
            explicit Entry(const std::string& name) : name(name) {}
            // "append" is recorded only when append is not 0.
            Entry(const std::string& name, std::int64_t offset, std::uint64_t size, std::uint64_t append);
            void serialize(Serialization& s) override { s(name)(parameters); }
            std::string name;
            Parameters parameters;
        };

        explicit Header(bool wide = true) : wide(wide) {}
        void serialize(Serialization& s) override;

        STLVectorSerializable<Entry> entries;
        std::uint64_t length = 0;
        // 64-bit block length (leader version 1) or 32-bit (version 0).
        bool wide;
    };

    struct Trailer : Serializable {
        void serialize(Serialization& s) override { s(check)(complement); }
        std::uint32_t check = 0;
        std::uint32_t complement = 0;
    };

    struct IndexEntry {
        struct Chunk {
            std::uint64_t position;
            std::uint64_t size;
        };
        std::vector<Chunk> chunks;
    };

    class EntryIterator;
    class EntryReader;
    class EntryWriter;

    // Read-only: every writing operation is refused.
    explicit Archive(RandomReadStream& stream);
    explicit Archive(RandomReadWriteStream& stream);
    ~Archive() override;
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    std::unique_ptr<PackageIterator> iterate() override;
    void insert(Package& source, bool replace) override;
    bool exists(const std::string& name) override;
    std::uint32_t size(const std::string& name) override;
    std::unique_ptr<Reader> openReader(const std::string& name) override;
    std::unique_ptr<Writer> openWriter(const std::string& name) override;
    std::unique_ptr<Writer> openAppender(const std::string& name) override;
    void remove(const std::string& name) override;
    void rename(const std::string& name, const std::string& newName) override;

    std::uint32_t state() const { return state_; }
    // The end of the archive: where the next block begins.
    std::uint64_t end() const { return blockStart; }

private:
    class BlockWriteStream;

    void load();
    // Deserializes one record; false on a short read.
    bool readRecord(Serializable& record);
    void merge(const Header& header);
    const IndexEntry& find(const std::string& name) const;
    std::uint64_t entrySize(const std::string& name) const;
    // Refuses writing to damaged or read-only archives and to a second writer.
    RandomWriteStream& writable();
    // Writes the placeholder of a block with header room `room`; returns where its data starts.
    std::uint64_t startBlock(std::uint64_t room);
    // Writes the header of the block at blockStart, whose data ends at dataEnd, and merges it.
    void commit(Header& header, std::uint64_t dataEnd);
    // Writes a block without data at blockStart and merges it.
    void commitWithoutData(Header& header);
    // Leader and header as stored, then the trailer, at position.
    void writeBlockHead(Header& header, std::uint64_t position);
    // The trailer's check value: the CRC-32 over the serialized leader and header.
    std::uint32_t headCheck(Leader& leader, Header& header);

    RandomReadStream& reader;
    RandomWriteStream* writer;
    std::map<std::string, IndexEntry> index;
    std::uint64_t blockStart = 0;
    std::uint32_t state_ = NORMAL;
    std::unique_ptr<Exception> failure;
    bool reading = false;
    bool writing = false;
    std::uint64_t reserve = 0;
    IncrementalBuffer scratch;
    Crc32 crc;
};

class Archive::EntryIterator : public Package::PackageIterator {
public:
    explicit EntryIterator(const std::map<std::string, IndexEntry>& index);
    std::string name() const override;
    void next() override;
    bool valid() const override { return position < names.size(); }

private:
    // A snapshot, so that changes to the archive cannot invalidate it.
    std::vector<std::string> names;
    std::size_t position = 0;
};

class Archive::EntryReader : public Package::Reader {
public:
    // Reads the chunks of one entry in order through the archive's stream.
    class ArchiveReadStream : public ReadStream {
    public:
        ArchiveReadStream(RandomReadStream& source, std::vector<IndexEntry::Chunk> chunks)
            : source(source), chunks(std::move(chunks))
        {
        }
        void read(void* destination, std::uint64_t count) override;
        bool atEnd() override { return left == 0 && next == chunks.size(); }

    private:
        void readHere(std::uint8_t* destination, std::uint64_t count);

        RandomReadStream& source;
        std::vector<IndexEntry::Chunk> chunks;
        std::size_t next = 0;
        std::uint64_t position = 0;
        std::uint64_t left = 0;
    };

    EntryReader(Archive& archive, const IndexEntry& entry);
    ~EntryReader() override;
    ReadStream& stream() override { return input; }

private:
    Archive& archive;
    ArchiveReadStream input;
};

class Archive::EntryWriter : public Package::Writer {
public:
    EntryWriter(Archive& archive, const std::string& name, bool append);
    // A failing commit here is kept by the archive, which then refuses writing.
    ~EntryWriter() override;
    WriteStream& stream() override;

private:
    class EntryStream;
    Archive& archive;
    std::unique_ptr<EntryStream> output;
};

} // namespace ZARV

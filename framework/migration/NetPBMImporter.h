#pragma once

#include "framework/migration/DataImporter.h"
#include "framework/migration/ImageMetadata.h"
#include "framework/text/Match.h"

#include <string>

namespace ZARV::Migration {

// Reads the raw NetPBM members P4, P5 and P6 with 8- or 16-bit samples; the
// file's first row becomes the buffer's last. P4 pixels take one byte each
// (0 or 1), described as 1-bit samples with a pixel alignment of 8.
class NetPBMImporter : public DataImporterSeparate {
public:
    NetPBMImporter();

    void readMeta(Metadata& metadata) override;
    // data must already hold the pixels of the header read before.
    void readData(DynamicBuffer& data) override;
    void read(DynamicBuffer& data, Metadata& metadata) override;

private:
    std::string readToken(ReadStream& stream);
    bool endsToken(char byte);
    // Reads one file row into a buffer row of bytesPerLine bytes.
    void readRow(ReadStream& stream, std::uint8_t* row, std::uint32_t bytesPerLine);
    std::uint32_t dataSize() const;

    ImageMetadata header;
    bool headerRead = false;
    unsigned magic = 0;
    Match<char>::Disjunction terminator;
};

} // namespace ZARV::Migration

#pragma once

#include "framework/image/DataImporter.h"
#include "framework/image/ImageMetadata.h"
#include "framework/text/Match.h"

#include <string>

namespace ZARV::NetPbm {

// Reads the raw NetPBM members P4, P5 and P6 with 8- or 16-bit samples; the
// file's first row becomes the buffer's last. P4 pixels take one byte each
// (0 or 1), described as 1-bit samples with a pixel alignment of 8.
class Importer : public Image::DataImporterSeparate {
public:
    Importer();

    void readMeta(Image::Metadata& metadata) override;
    // data must already hold the pixels of the header read before.
    void readData(DynamicBuffer& data) override;
    void read(DynamicBuffer& data, Image::Metadata& metadata) override;

private:
    std::string readToken(ReadStream& stream);
    bool endsToken(char byte);
    // Reads one file row into a buffer row of bytesPerLine bytes.
    void readRow(ReadStream& stream, std::uint8_t* row, std::uint32_t bytesPerLine);
    // Reads count bytes of a buffer row that start at a whole byte of the
    // file row; for P4 the last piece of a row takes its padding bits too.
    void readPiece(ReadStream& stream, std::uint8_t* target, std::uint32_t count);
    std::uint32_t dataSize() const;

    Image::ImageMetadata header;
    bool headerRead = false;
    unsigned magic = 0;
    Match<char>::Disjunction terminator;
};

} // namespace ZARV::NetPbm

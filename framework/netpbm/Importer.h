#pragma once

#include "framework/image/DataImporter.h"
#include "framework/image/ImageMetadata.h"

#include <string>
#include <vector>

namespace ZARV::NetPbm {

// Reads the NetPBM members P1 to P6, plain and raw, and PAM (P7) pictures of
// one to four channels (grey, grey and alpha, RGB, RGBA); the file's first
// row becomes the buffer's last. Bitmap pixels take one byte each (0 or 1),
// described as 1-bit samples with a pixel alignment of 8. Raw samples of
// maxval 255 and 65535 are handed over as they stand (16 bits big endian);
// every other maxval, and every plain file, gives 8-bit samples scaled to
// the nearest level, (v * 255 + maxval / 2) / maxval.
class Importer : public Image::DataImporterSeparate {
public:
    void readMeta(Image::Metadata& metadata) override;
    // data must already hold the pixels of the header read before.
    void readData(DynamicBuffer& data) override;
    void read(DynamicBuffer& data, Image::Metadata& metadata) override;

private:
    std::string readToken(ReadStream& stream);
    // Reads one file row into a buffer row of bytesPerLine bytes.
    void readRow(ReadStream& stream, std::uint8_t* row, std::uint32_t bytesPerLine);
    // Reads count bytes of a buffer row that start at a whole byte of the
    // file row; for P4 the last piece of a row takes its padding bits too.
    void readPiece(ReadStream& stream, std::uint8_t* target, std::uint32_t count);
    // Raw samples of a maxval that is scaled, checked against it.
    void readScaledPiece(ReadStream& stream, std::uint8_t* target, std::uint32_t count);
    // One sample of a plain file, checked against the maxval.
    std::uint32_t readPlainSample(ReadStream& stream);
    std::uint32_t dataSize() const;

    Image::ImageMetadata header;
    bool headerRead = false;
    unsigned magic = 0;
    std::uint32_t maxval = 1;
    // The 8-bit level of every sample value, where samples are scaled.
    std::vector<std::uint8_t> levels;
    std::vector<std::uint8_t> scratch;
};

} // namespace ZARV::NetPbm

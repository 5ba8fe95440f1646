#pragma once

#include "framework/deflate/Inflater.h"
#include "framework/image/DataImporter.h"
#include "framework/stream/Crc32.h"

namespace ZARV::Png {

// Every valid PNG, interlaced or not. Samples of 8 and 16 bits stay as they
// are (16-bit big endian); grey below 8 bits is widened to 8, palette
// indices become RGB triples, and a transparency chunk adds an alpha channel.
// Rows are handed over bottom row first; those of a picture that is not
// interlaced can go to a row taker instead.
class Importer : public Image::DataImporter {
public:
    void read(DynamicBuffer& data, Image::Metadata& metadata) override;
    void offerRows(RowTaker* taker) override { rowTaker = taker; }

private:
    Deflate::Inflater inflater;
    Crc32 crc;
    RowTaker* rowTaker = nullptr;
};

} // namespace ZARV::Png

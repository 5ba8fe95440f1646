#pragma once

#include "framework/image/DataImporter.h"

#include <string>

namespace ZARV::Native {

// Reads the header of the framework's native container: lines "key"="value"
// ended by a line feed, then a NUL byte.
class MetaImporter : public Image::DataImporterSeparate {
public:
    void readMeta(Image::Metadata& metadata) override;

protected:
    bool headerRead = false;
};

// Reads the native container: header, 4-byte little-endian count n, n bytes.
class Importer : public MetaImporter {
public:
    void read(DynamicBuffer& data, Image::Metadata& metadata) override;
    // data must already hold exactly the stored number of bytes.
    void readData(DynamicBuffer& data) override;
};

// How much the data from the stream's position looks like a native header:
// 0 not at all, 0.1 possibly (no NUL in the first 16384 bytes), 1 surely.
double score(ReadStream& stream);

// Resolves the escapes of native header texts: \' gives ", \0 a NUL, \\ one
// backslash, a backslash before any other byte drops both.
std::string unescape(const std::string& text);

} // namespace ZARV::Native

#pragma once

#include "framework/image/DataExporter.h"
#include "framework/image/DataImporter.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ZARV::Codecs {

// A codec known to the selection functions; the rows live in CodecTable.cpp.
struct Codec {
    // Lower-case file-name extensions.
    std::vector<std::string> extensions;
    // Leading bytes that identify the data; empty when it is recognised by name only.
    std::string signature;
    Image::DataImporter* (*importer)();
    // None when the codec only reads.
    Image::DataExporter* (*exporter)();
    // A closer look at data that starts with the signature, from its start; none when the signature suffices.
    bool (*recognises)(RandomReadStream& stream) = nullptr;
};

const std::vector<Codec>& codecTable();

template <class T>
Image::DataImporter* newImporter()
{
    return new T;
}

template <class T>
Image::DataExporter* newExporter()
{
    return new T;
}

// The text after the last full stop, lower-cased; none without a full stop.
std::optional<std::string> extension(const std::string& fileName);

// Each selection returns a new codec, or none; the table is the program's unless given.
std::unique_ptr<Image::DataExporter> exporterForName(const std::string& fileName,
                                                     const std::vector<Codec>& table = codecTable());
std::unique_ptr<Image::DataImporter> importerForName(const std::string& fileName,
                                                     const std::vector<Codec>& table = codecTable());
// Tries the codec signatures in table order; the stream is left wherever the last test stopped.
std::unique_ptr<Image::DataImporter> importerForSignature(RandomReadStream& stream,
                                                          const std::vector<Codec>& table = codecTable());
// Tries the codec signatures in table order, then the native container; the
// stream is rewound before each test and left wherever the last test stopped.
std::unique_ptr<Image::DataImporter> importerForData(RandomReadStream& stream,
                                                     const std::vector<Codec>& table = codecTable());
// The formats the table's codecs read, named by their extensions in upper
// case ("PNG, JPEG/JPG, …"), for messages.
std::string readFormats(const std::vector<Codec>& table = codecTable());
// By name, else by content.
std::unique_ptr<Image::DataImporter> importerFor(const std::string& fileName, RandomReadStream& stream,
                                                 const std::vector<Codec>& table = codecTable());

} // namespace ZARV::Codecs

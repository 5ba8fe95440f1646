/*
 * Chooses an importer or exporter for an image file. Selection by name compares the extension with
 * each row of the table; selection by content compares leading bytes and, where a row has one,
 * runs its closer check. The native container is not a table row and is tried only after all rows
 * have failed. Callers own the codec they receive, and a null result means that nothing matched.
 */
#include "framework/codecs/Codecs.h"

#include "framework/native/Importer.h"
#include "framework/text/TextFilter.h"

#include <algorithm>
#include <cctype>

namespace ZARV::Codecs {

namespace {

const Codec* codecForName(const std::string& fileName, const std::vector<Codec>& table)
{
    const auto found = extension(fileName);
    if (!found)
        return nullptr;
    for (const Codec& codec : table)
        if (std::find(codec.extensions.begin(), codec.extensions.end(), *found) != codec.extensions.end())
            return &codec;
    return nullptr;
}

// Compares byte by byte, so a short stream is simply no match.
bool startsWith(RandomReadStream& stream, const std::string& signature)
{
    stream.seek(0);
    for (const char expected : signature) {
        if (stream.atEnd())
            return false;
        char byte;
        stream.read(&byte, 1);
        // Both sides are plain char, so bytes above 0x7F compare correctly whether char is signed
        // or not.
        if (byte != expected)
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string> extension(const std::string& fileName)
{
    // "photo.old.PNG" gives "png", and "photo." gives an empty text, which differs from having no
    // extension.
    const auto stop = fileName.rfind('.');
    if (stop == std::string::npos)
        return std::nullopt;
    std::string text = fileName.substr(stop + 1);
    Text::lowercase(text);
    return text;
}

std::string readFormats(const std::vector<Codec>& table)
{
    std::string formats;
    for (const Codec& codec : table) {
        if (!codec.importer || codec.extensions.empty())
            continue;
        formats += formats.empty() ? "" : ", ";
        for (std::size_t i = 0; i < codec.extensions.size(); ++i) {
            formats += i == 0 ? "" : "/";
            // The cast is needed because toupper is undefined for negative char values.
            for (const char c : codec.extensions[i])
                formats += char(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return formats;
}

std::unique_ptr<Image::DataExporter> exporterForName(const std::string& fileName, const std::vector<Codec>& table)
{
    const Codec* codec = codecForName(fileName, table);
    return std::unique_ptr<Image::DataExporter>(codec && codec->exporter ? codec->exporter() : nullptr);
}

std::unique_ptr<Image::DataImporter> importerForName(const std::string& fileName, const std::vector<Codec>& table)
{
    const Codec* codec = codecForName(fileName, table);
    return std::unique_ptr<Image::DataImporter>(codec && codec->importer ? codec->importer() : nullptr);
}

std::unique_ptr<Image::DataImporter> importerForSignature(RandomReadStream& stream, const std::vector<Codec>& table)
{
    // The closer check runs only once the signature has matched, and its refusal moves the search
    // on to the next row.
    for (const Codec& codec : table)
        if (!codec.signature.empty() && codec.importer && startsWith(stream, codec.signature) &&
            (!codec.recognises || codec.recognises(stream)))
            return std::unique_ptr<Image::DataImporter>(codec.importer());
    return nullptr;
}

std::unique_ptr<Image::DataImporter> importerForData(RandomReadStream& stream, const std::vector<Codec>& table)
{
    if (auto importer = importerForSignature(stream, table))
        return importer;
    // The signature tests have moved the stream, so it must be rewound before scoring.
    stream.seek(0);
    if (Native::score(stream) > 0)
        return std::make_unique<Native::Importer>();
    return nullptr;
}

std::unique_ptr<Image::DataImporter> importerFor(const std::string& fileName, RandomReadStream& stream,
                                                 const std::vector<Codec>& table)
{
    // The name wins without a look at the data: PNG data in "a.jpg" gets the JPEG importer.
    auto importer = importerForName(fileName, table);
    return importer ? std::move(importer) : importerForData(stream, table);
}

} // namespace ZARV::Codecs

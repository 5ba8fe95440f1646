/*
 * Lists the fields of the JPEG header segments in file order, one function serving both directions
 * through the serialization passed in.
 */
#include "framework/jpeg/Headers.h"

#include "framework/core/Exception.h"

namespace ZARV::Jpeg {

void FrameHeader::ImageComponent::serialize(Serialization& s) { s(identifier)(sampling)(quantization); }

void FrameHeader::serialize(Serialization& s) { s(precision)(lines)(samplesPerLine)(components); }

void ScanHeader::ScanComponent::serialize(Serialization& s) { s(identifier)(tables); }

void ScanHeader::serialize(Serialization& s) { s(components)(spectralStart)(spectralEnd)(approximation); }

void QuantizationTable::serialize(Serialization& s)
{
    s(precisionAndDestination);
    // Values above 15 have a nonzero precision in the high four bits.
    if (s.reading() && precisionAndDestination > 15)
        throw SupportException("JPEG with other than 8-bit quantization table precision");
    for (std::uint8_t& value : values)
        s(value);
}

void HuffmanTable::serialize(Serialization& s)
{
    s(classAndDestination);
    std::uint32_t total = 0;
    for (std::uint8_t& count : counts) {
        s(count);
        total += count;
    }
    // Sized from the counts just read, at most 16 * 255 = 4080 symbols; when writing, values must
    // already match the counts.
    if (s.reading())
        values.resize(total);
    for (std::uint8_t& value : values)
        s(value);
}

} // namespace ZARV::Jpeg

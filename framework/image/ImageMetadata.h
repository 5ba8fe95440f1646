#pragma once

#include "framework/image/Metadata.h"

#include <cstdint>
#include <string>

namespace ZARV::Image {

// The sample type of one channel.
class Value {
public:
    enum Kind : std::uint32_t { Unsigned = 0, TwoComplement = 1, FloatingPoint = 2, Boolean = 3, FixedPoint = 4 };

    Value() = default;
    Value(std::uint32_t bits, std::uint32_t kind, bool bigEndian) : bits(bits), kind(kind), bigEndian(bigEndian) {}

    // Parses the text form, e.g. "16-bit unsigned big endian"; text after the byte order is ignored.
    static Value parse(const std::string& text);

    bool operator==(const Value&) const = default;

    std::uint32_t bits = 0;
    // Values other than the five kinds are shown as "custom".
    std::uint32_t kind = Unsigned;
    bool bigEndian = false;
};

std::string toText(const Value& value);

class ImageMetadata : public Metadata {
public:
    // Channel arrangement, an unsigned 32-bit value.
    class Format {
    public:
        enum : std::uint32_t { INTENSITY = 0, RGBA = 1, BGRA = 2 };

        Format(std::uint32_t value = INTENSITY) : value(value) {}
        operator std::uint32_t() const { return value; }

        // Accepts exactly the three words, case-sensitive.
        static Format parse(const std::string& text);

        std::uint32_t value;
    };

    // Every typed field 0: unsigned little-endian samples, INTENSITY.
    ImageMetadata() = default;
    // Samples of bitsPerPixel / channels unsigned little-endian bits, no alignment,
    // RGBA from three channels on; channels must not be 0.
    ImageMetadata(std::uint32_t width, std::uint32_t height, std::uint32_t channels, std::uint32_t bitsPerPixel);
    // Typed fields start at 0, then every entry of source is applied with set().
    explicit ImageMetadata(const Metadata& source);

    void set(const std::string& key, const std::string& value) override;
    bool has(const std::string& key) const override;
    std::string get(const std::string& key) const override;
    void entries(std::map<std::string, std::string>& map) const override;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 0;
    Value type;
    // In bits; 0 means none.
    std::uint32_t pixelAlignment = 0;
    std::uint32_t lineAlignment = 0;
    Format format;
};

std::string toText(ImageMetadata::Format format);

// Plain key an importer sets to "1" to "8" when the file records how the
// stored picture must be turned to stand upright (the EXIF orientation);
// absent means upright as stored.
inline const std::string orientationKey = "orientation";
// How many times each side was halved while the picture was decoded (1 to 3;
// absent for none), the sides rounded up.
inline const std::string reductionKey = "reduction";

} // namespace ZARV::Image

/*
 * Turns synthetic pictures into JPEG files in memory and decodes them twice, once with libjpeg and
 * once with the importer under test. Both decodes end in the same Picture layout, so tests can
 * compare samples index by index. importInto gives access to the importer's raw bottom-up buffer,
 * which importBytes checks and flips. libjpeg errors surface as std::runtime_error, while the
 * importer's own exceptions pass through unchanged.
 */
#pragma once

// libjpeg as a reference encoder and decoder for the JPEG importer tests.

#include "framework/image/ImageMetadata.h"
#include "framework/jpeg/Importer.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/BufferStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>
#include <stdexcept>
#include <vector>

namespace JPEGOracle {

// encode reads width * height * channels samples without checking, so the vector must hold that
// many.
struct Picture {
    std::uint32_t width = 0, height = 0, channels = 0;
    std::vector<std::uint8_t> samples; // top row first, channels interleaved
};

// Tests fill this by position, as in {false, 90, 2, 2, 0}, so the order of the fields matters. The
// sampling factors take effect only for three-channel pictures.
struct Encoding {
    bool progressive = false;
    int quality = 90;
    // Luma sampling factors; chroma is always 1 x 1.
    int h = 1, v = 1;
    // Zero writes no restart markers. An MCU is one 8 x 8 block in a gray file but 16 x 16 pixels
    // in colour with 2 x 2 luma.
    unsigned restartBlocks = 0; // libjpeg's restart interval in MCUs
    // A progressive scan script of its own instead of libjpeg's simple one.
    const std::vector<jpeg_scan_info>* scans = nullptr;
};

struct Marker {
    int code; // JPEG_APP0 + n
    std::vector<std::uint8_t> payload;
};

// What libjpeg is asked to store beyond the samples.
struct FileKind {
    // The file's colour space; JCS_UNKNOWN keeps libjpeg's default for the input.
    J_COLOR_SPACE space = JCS_UNKNOWN;
    std::vector<Marker> markers;
};

// Gradients, hard edges and noise, so every band of coefficients is used.
inline Picture photoLike(std::uint32_t width, std::uint32_t height, std::uint32_t channels, std::uint32_t seed)
{
    Picture picture{width, height, channels, {}};
    std::uint32_t state = seed;
    auto noise = [&]() {
        // Unsigned wraparound is intended, and the same seed repeats the same picture. The top
        // four bits, 0 to 15, become noise from -8 to 7.
        state = state * 1664525u + 1013904223u;
        return int(state >> 28) - 8;
    };
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (std::uint32_t c = 0; c < channels; ++c) {
                // Channel 0 varies with x only, later ones with y too. The sum stays below the
                // divisor, so the gradient stays below 255.
                int value = int(255 * (x + c * y) / (width + channels * height));
                if (x > width / 3 && x < 2 * width / 3 && y > height / 4)
                    value = c == 1 ? 230 : 40 + 50 * int(c);
                // The casts come before the subtraction because left of or above the centre the
                // unsigned difference would wrap.
                const int dx = int(x) - int(width) * 3 / 4, dy = int(y) - int(height) / 3;
                // A disc of radius width / 6 inverts whatever lies below it; widths under 6 give a
                // limit of 0 and no disc.
                if (dx * dx + dy * dy < int(width * width / 36))
                    value = 255 - value;
                value += noise();
                // Noise can leave the byte range: 255 + 7 = 262 must become 255, where a bare cast
                // would store 6.
                picture.samples.push_back(std::uint8_t(std::clamp(value, 0, 255)));
            }
    return picture;
}

// libjpeg requires error_exit not to return, and its default ends the process; throwing lets a
// test report the message instead.
inline void raise(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    throw std::runtime_error(text);
}

// Pictures of four channels are CMYK.
inline std::vector<std::uint8_t> encode(const Picture& picture, const Encoding& encoding, const FileKind& kind = {})
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    errors.error_exit = raise;
    jpeg_create_compress(&info);
    unsigned char* output = nullptr;
    unsigned long size = 0;
    // With a null pointer and size 0 libjpeg allocates and grows the buffer itself; the caller has
    // to free it.
    jpeg_mem_dest(&info, &output, &size);
    info.image_width = picture.width;
    info.image_height = picture.height;
    info.input_components = int(picture.channels);
    // Must be set before jpeg_set_defaults, which derives the file's colour space from it.
    info.in_color_space = picture.channels == 1 ? JCS_GRAYSCALE : picture.channels == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    // Resets the component sampling factors, so it has to come before they are assigned below.
    if (kind.space != JCS_UNKNOWN)
        jpeg_set_colorspace(&info, kind.space);
    jpeg_set_quality(&info, encoding.quality, TRUE);
    if (picture.channels == 3) {
        info.comp_info[0].h_samp_factor = encoding.h;
        info.comp_info[0].v_samp_factor = encoding.v;
    }
    info.restart_interval = encoding.restartBlocks;
    if (encoding.progressive)
        jpeg_simple_progression(&info);
    // Replaces any script set by jpeg_simple_progression. libjpeg only borrows the array, which
    // must live until compression ends.
    if (encoding.scans) {
        info.scan_info = encoding.scans->data();
        info.num_scans = int(encoding.scans->size());
    }
    jpeg_start_compress(&info, TRUE);
    // Extra markers are accepted only between jpeg_start_compress and the first scanline.
    for (const Marker& marker : kind.markers)
        jpeg_write_marker(&info, marker.code, marker.payload.data(), unsigned(marker.payload.size()));
    const std::uint32_t stride = picture.width * picture.channels;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.samples.data() + std::size_t(info.next_scanline) * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing flushes the last bytes and sets output and size, so the copy below has to wait for
    // it.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> file(output, output + size);
    std::free(output);
    return file;
}

// libjpeg's own decode, with the floating-point inverse DCT.
inline Picture decode(const std::vector<std::uint8_t>& file)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    errors.error_exit = raise;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    // jpeg_read_header resets the decoding parameters, so overrides belong between it and
    // jpeg_start_decompress, which also settles the output dimensions.
    info.dct_method = JDCT_FLOAT;
    if (info.num_components == 3)
        info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    Picture picture;
    picture.width = info.output_width;
    picture.height = info.output_height;
    picture.channels = std::uint32_t(info.output_components);
    picture.samples.resize(std::size_t(picture.width) * picture.height * picture.channels);
    const std::uint32_t stride = picture.width * picture.channels;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.samples.data() + std::size_t(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return picture;
}

// The importer's decode as it hands it over; `reference` selects its
// simple decoding paths.
inline void importInto(const std::vector<std::uint8_t>& file, ZARV::IncrementalBuffer& data,
                       ZARV::Image::ImageMetadata& metadata, bool reference = false)
{
    ZARV::BorrowConstBuffer buffer(file.data(), std::uint32_t(file.size()));
    ZARV::ConstBufferStream stream(buffer);
    ZARV::Jpeg::Importer importer;
    importer.useReferencePaths(reference);
    importer.attach(stream);
    importer.read(data, metadata);
}

// The importer's decode, turned top row first for comparison.
inline Picture importBytes(const std::vector<std::uint8_t>& file)
{
    ZARV::IncrementalBuffer data;
    ZARV::Image::ImageMetadata metadata;
    importInto(file, data, metadata);
    Picture picture;
    picture.width = metadata.width;
    picture.height = metadata.height;
    picture.channels = metadata.channels;
    const std::uint32_t stride = picture.width * picture.channels;
    // Rows must be packed without padding; this check also keeps the row pointers below inside the
    // buffer.
    if (data.size() != stride * picture.height)
        throw std::runtime_error("buffer size does not match the metadata");
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        // With height 3, y = 0 reads stored row 2, the last one.
        const std::uint8_t* row = data.constData() + std::size_t(picture.height - 1 - y) * stride;
        picture.samples.insert(picture.samples.end(), row, row + stride);
    }
    return picture;
}

} // namespace JPEGOracle

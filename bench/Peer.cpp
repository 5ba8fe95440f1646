// Reference programs for the benchmark script, built against the system's
// libjpeg-turbo, libpng, giflib, libwebp, zlib and libdeflate: they make the
// inputs (fixed seed) and decode them the way djpeg and plain libpng,
// giflib, libwebp, zlib and libdeflate readers do, so that our times have a
// peer.
#include <cstddef>
#include <cstdio>
#include <gif_lib.h>
#include <jpeglib.h>
#include <libdeflate.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Pixels are 3 bytes each, row after row without padding, so pixel (x, y) starts at (y * width +
// x) * 3. The readers and writers below rely on rgb holding width * height * 3 bytes.
struct Picture {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// Noise over gradients: smooth enough to look like a photo, noisy enough
// that neither JPEG nor DEFLATE find it trivial.
Picture photo(unsigned width, unsigned height, std::uint32_t seed)
{
    // The same size and seed give the same bytes, because the noise is drawn in a fixed order: row
    // by row, pixel by pixel, then red, green, blue. Changing that order changes the inputs.
    Picture p{width, height, std::vector<unsigned char>(std::size_t(width) * height * 3)};
    std::uint32_t state = seed;
    // A xorshift generator. The seed must not be 0, since shifts and xors would keep the state at
    // 0 forever. The remainder 0 to 40 becomes noise from -20 to 20.
    auto noise = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return int(state % 41) - 20;
    };
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            // Red grows to the right, green downwards, and blue along the diagonal from bottom
            // left to top right. Each base value stays within 0 to 255; the noise can push it
            // outside, so the sum is clamped.
            const int base[3] = {int(x * 255 / width), int(y * 255 / height),
                                 int((x + height - y) * 255 / (width + height))};
            for (unsigned c = 0; c < 3; ++c)
                p.rgb[(std::size_t(y) * width + x) * 3 + c] = (unsigned char)std::clamp(base[c] + noise(), 0, 255);
        }
    return p;
}

void writeJpeg(const Picture& p, const std::string& name, bool progressive)
{
    FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) {
        std::perror(name.c_str());
        std::exit(1);
    }
    jpeg_compress_struct c;
    jpeg_error_mgr error;
    // The error manager has to be in place before the compressor is created, since creation can
    // already report errors. The standard one prints a message and ends the process, which is why
    // the calls below have no checks.
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, file);
    c.image_width = p.width;
    c.image_height = p.height;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. They also overwrite
    // other settings, so quality and progression come after.
    jpeg_set_defaults(&c); // 4:2:0
    jpeg_set_quality(&c, 90, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    // The library advances next_scanline with each row it takes, which is what ends this loop.
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(&p.rgb[std::size_t(c.next_scanline) * p.width * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Finishing writes out what is still buffered, so it must come before the file is closed; the
    // library does not close the file itself.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(file);
}

void writePng(const Picture& p, const std::string& name)
{
    FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) {
        std::perror(name.c_str());
        std::exit(1);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to here with a nonzero result. The process ends at
    // once, so nothing is cleaned up by hand.
    if (setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "libpng failed on %s\n", name.c_str());
        std::exit(1);
    }
    png_init_io(png, file);
    // The level and the header fields must be set before png_write_info, which writes the header.
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, p.width, p.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (unsigned y = 0; y < p.height; ++y)
        png_write_row(png, &p.rgb[std::size_t(y) * p.width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// What djpeg does: decode to RGB rows and write them as a PPM.
void decodeJpeg(const std::string& name, const std::string& out)
{
    FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) {
        std::perror(name.c_str());
        std::exit(1);
    }
    jpeg_decompress_struct d;
    jpeg_error_mgr error;
    d.err = jpeg_std_error(&error);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, file);
    // Reading the header chooses a default output colour space, so the RGB choice must follow it
    // and precede the start of decompression. The output size used below is settled by that start.
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    FILE* target = std::fopen(out.c_str(), "wb");
    std::fprintf(target, "P6\n%u %u\n255\n", d.output_width, d.output_height);
    // One row buffer serves the whole image, so memory does not grow with the height.
    std::vector<unsigned char> row(std::size_t(d.output_width) * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&d, &r, 1);
        std::fwrite(row.data(), 1, row.size(), target);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(target);
    std::fclose(file);
}

Picture readPng(const std::string& name)
{
    FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) {
        std::perror(name.c_str());
        std::exit(1);
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "libpng failed on %s\n", name.c_str());
        std::exit(1);
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // Whatever the PNG holds is brought to 8-bit RGB: palettes and small grey depths are expanded,
    // 16-bit samples scaled down, alpha dropped and grey spread over three channels. The buffer
    // below has 3 bytes per pixel, so leaving one of these out would make the row length wrong for
    // some files.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    // Applies the requested conversions to info; it has to come after them and before the pixels
    // are read.
    png_read_update_info(png, info);
    Picture p{png_get_image_width(png, info), png_get_image_height(png, info), {}};
    p.rgb.resize(std::size_t(p.width) * p.height * 3);
    // png_read_image wants a pointer for every row up front, which also lets it fill interlaced
    // images in several passes.
    std::vector<png_bytep> rows(p.height);
    for (unsigned y = 0; y < p.height; ++y)
        rows[y] = &p.rgb[std::size_t(y) * p.width * 3];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return p;
}

// The photo in a fixed 6 × 7 × 6 colour cube, as one image of 8-bit indices.
void writeGif(const Picture& p, const std::string& name)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(name.c_str(), false, &error);
    if (!gif) {
        std::fprintf(stderr, "giflib cannot write %s\n", name.c_str());
        std::exit(1);
    }
    GifColorType colors[256] = {};
    // Index i stands for red i / 42, green i / 6 % 7 and blue i % 6, each spread over 0 to 255.
    // Index 180 is red 4, green 2, blue 0, which is the colour (204, 85, 0). The last four entries
    // stay black, as a GIF colour table's size is a power of two.
    for (int i = 0; i < 252; ++i)
        colors[i] = {GifByteType(i / 42 * 51), GifByteType(i / 6 % 7 * 255 / 6), GifByteType(i % 6 * 51)};
    ColorMapObject* map = GifMakeMapObject(256, colors);
    // The steps are chained so that the first failure skips the rest, and ok carries it down to
    // the check after closing.
    bool ok = EGifPutScreenDesc(gif, int(p.width), int(p.height), 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, int(p.width), int(p.height), false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(p.width);
    for (unsigned y = 0; ok && y < p.height; ++y) {
        for (unsigned x = 0; x < p.width; ++x) {
            const unsigned char* rgb = &p.rgb[(std::size_t(y) * p.width + x) * 3];
            // The inverse of the table above: (200, 100, 30) gives 4 * 42 + 2 * 6 + 0 = 180. The
            // largest index is 5 * 42 + 6 * 6 + 5 = 251.
            row[x] = GifPixelType((rgb[0] * 6 / 256) * 42 + (rgb[1] * 7 / 256) * 6 + rgb[2] * 6 / 256);
        }
        ok = EGifPutLine(gif, row.data(), int(p.width)) == GIF_OK;
    }
    GifFreeMapObject(map);
    // The close stands first in the condition so that it runs even after an earlier failure.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) {
        std::fprintf(stderr, "giflib failed on %s\n", name.c_str());
        std::exit(1);
    }
}

// The first image's indices through its colour table, to RGB.
Picture readGif(const std::string& name)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(name.c_str(), &error);
    if (!gif || DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
        std::fprintf(stderr, "giflib failed on %s\n", name.c_str());
        std::exit(1);
    }
    const SavedImage& image = gif->SavedImages[0];
    // An image's own colour table takes precedence over the one shared by the whole file.
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    Picture p{unsigned(image.ImageDesc.Width), unsigned(image.ImageDesc.Height), {}};
    p.rgb.resize(std::size_t(p.width) * p.height * 3);
    for (std::size_t i = 0; i < std::size_t(p.width) * p.height; ++i) {
        const GifColorType& color = map->Colors[image.RasterBits[i]];
        p.rgb[i * 3] = color.Red;
        p.rgb[i * 3 + 1] = color.Green;
        p.rgb[i * 3 + 2] = color.Blue;
    }
    // Closing frees the image and its colour table, so the pixels are copied out before this.
    DGifCloseFile(gif, &error);
    return p;
}

// libwebp's encoder at its defaults: lossless (quality 75, method 4) or lossy (quality 75).
void writeWebp(const Picture& p, const std::string& name, bool lossless)
{
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = lossless;
    WebPPicture picture;
    WebPPictureInit(&picture);
    // Lossless encoding works on ARGB and lossy on YUV. The import below fills the form chosen
    // here, so this flag and the dimensions must be set before it.
    picture.use_argb = lossless;
    picture.width = int(p.width);
    picture.height = int(p.height);
    WebPPictureImportRGB(&picture, p.rgb.data(), int(p.width * 3));
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    // The encoder passes its output to this function, which appends it to the memory writer found
    // through custom_ptr.
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    if (!WebPEncode(&config, &picture)) {
        std::fprintf(stderr, "libwebp failed on %s\n", name.c_str());
        std::exit(1);
    }
    // The file is opened after encoding has succeeded, so a failed encode does not touch an
    // existing file.
    FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) {
        std::perror(name.c_str());
        std::exit(1);
    }
    std::fwrite(writer.mem, 1, writer.size, file);
    std::fclose(file);
    WebPMemoryWriterClear(&writer);
    WebPPictureFree(&picture);
}

// What a plain libwebp reader does: the whole file, decoded to RGB.
int decodeWebp(const std::string& name)
{
    FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) {
        std::perror(name.c_str());
        std::exit(1);
    }
    std::vector<std::uint8_t> data;
    std::uint8_t piece[1 << 16];
    for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, file)) > 0;)
        data.insert(data.end(), piece, piece + n);
    std::fclose(file);
    int width = 0, height = 0;
    std::uint8_t* rgb = WebPDecodeRGB(data.data(), data.size(), &width, &height);
    // Noted before the buffer is freed. The result serves as the exit status: 0 for a decoded
    // image, 1 for a failure.
    const int failed = rgb == nullptr;
    WebPFree(rgb);
    return failed;
}

std::vector<unsigned char> readAll(const std::string& name)
{
    FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) {
        std::perror(name.c_str());
        std::exit(1);
    }
    std::vector<unsigned char> bytes;
    unsigned char piece[65536];
    // Stops when a read yields nothing, so an empty file gives an empty vector.
    for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, file)) > 0;)
        bytes.insert(bytes.end(), piece, piece + got);
    std::fclose(file);
    return bytes;
}

std::uint32_t bigEndian(const unsigned char* bytes)
{
    // The casts come before the shifts because a byte would otherwise be widened to a signed int,
    // too small for a value of 128 or more shifted by 24. The bytes 0, 0, 1, 0 give 256.
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

// The zlib stream of a PNG's image data chunks, and the size it inflates to
// on standard output.
int extractImageData(const std::string& in, const std::string& out)
{
    const std::vector<unsigned char> png = readAll(in);
    std::vector<unsigned char> stream;
    std::uint64_t inflated = 0;
    // Starts behind the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, the data and
    // a 4-byte checksum, hence 12 bytes besides the data.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = bigEndian(&png[at]);
        const unsigned char* type = &png[at + 4];
        if (std::memcmp(type, "IHDR", 4) == 0) {
            const std::uint64_t width = bigEndian(&png[at + 8]), height = bigEndian(&png[at + 12]);
            const unsigned depth = png[at + 16], colorType = png[at + 17];
            const unsigned samples = colorType == 2 ? 3 : colorType == 6 ? 4 : colorType == 4 ? 2 : 1;
            // Each row is rounded up to whole bytes and preceded by one filter byte: 100 by 10
            // pixels of 8-bit RGB inflate to 10 * (300 + 1) = 3010 bytes. This holds for images
            // without interlacing.
            inflated = height * ((width * samples * depth + 7) / 8 + 1);
        }
        // The data chunks are consecutive pieces of one zlib stream, so joining them in file order
        // restores it.
        if (std::memcmp(type, "IDAT", 4) == 0)
            stream.insert(stream.end(), &png[at + 8], &png[at + 8] + length);
        at += 12 + std::size_t(length);
    }
    FILE* file = std::fopen(out.c_str(), "wb");
    std::fwrite(stream.data(), 1, stream.size(), file);
    std::fclose(file);
    // The printed number is the size that the inflate modes take as an argument.
    std::printf("%llu\n", (unsigned long long)inflated);
    return 0;
}

// Inflates a zlib stream `repeat` times with zlib or libdeflate, into one
// buffer of the inflated size, as bench/InflateRun does with ours.
int inflateWith(const std::string& library, const std::string& in, std::size_t size, int repeat)
{
    // The input, the output buffer and the decompressor are set up once, outside the loop, so more
    // repeats add decoding work alone.
    const std::vector<unsigned char> stream = readAll(in);
    std::vector<unsigned char> out(size);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    bool good = true;
    for (int i = 0; i < repeat && good; ++i) {
        if (library == "zlib") {
            // The length goes in as the buffer's capacity and comes out as the bytes written, so
            // it is set afresh in every round. A stream that inflates to less than the stated size
            // counts as a failure.
            uLongf length = uLongf(size);
            good = uncompress(out.data(), &length, stream.data(), uLong(stream.size())) == Z_OK && length == size;
        } else {
            std::size_t length = 0;
            good = libdeflate_zlib_decompress(decompressor, stream.data(), stream.size(), out.data(), size, &length) ==
                       LIBDEFLATE_SUCCESS &&
                   length == size;
        }
    }
    libdeflate_free_decompressor(decompressor);
    return good ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // A mode with the wrong number of arguments matches no branch and ends at the usage text with
    // status 2.
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 5) {
        const Picture p = photo(unsigned(std::atoi(argv[3])), unsigned(std::atoi(argv[4])), 20240707);
        const std::string base = argv[2];
        writeJpeg(p, base + ".jpg", false);
        writeJpeg(p, base + "-progressive.jpg", true);
        writePng(p, base + ".png");
        writeGif(p, base + ".gif");
        return 0;
    }
    if (mode == "make-webp" && argc == 5) {
        // The same seed as for the make mode, so equal sizes give the same picture in every
        // format.
        const Picture p = photo(unsigned(std::atoi(argv[3])), unsigned(std::atoi(argv[4])), 20240707);
        writeWebp(p, std::string(argv[2]) + "-lossless.webp", true);
        writeWebp(p, std::string(argv[2]) + "-lossy.webp", false);
        return 0;
    }
    if (mode == "webp" && argc == 3)
        return decodeWebp(argv[2]);
    if (mode == "djpeg" && argc == 4) {
        decodeJpeg(argv[2], argv[3]);
        return 0;
    }
    if (mode == "png" && argc == 3) {
        const Picture p = readPng(argv[2]);
        // A failed read has already ended the process inside readPng, so a picture that arrives
        // here gives status 0.
        return p.rgb.empty() && p.width * p.height != 0;
    }
    // A palette file's colours as a row of pixels, for ImageMagick's -remap.
    if (mode == "palette" && argc == 4) {
        FILE* file = std::fopen(argv[2], "r");
        if (!file) {
            std::perror(argv[2]);
            return 1;
        }
        Picture p;
        char line[256];
        while (std::fgets(line, sizeof line, file)) {
            int symbol;
            float r, g, b;
            // Lines that do not start with four numbers are skipped, and text after the fourth is
            // ignored. The symbol is parsed just to get past it.
            if (std::sscanf(line, "%d %f %f %f", &symbol, &r, &g, &b) != 4)
                continue;
            // Adding 0.5 rounds to the nearest step, so 0.5 becomes 128; values outside 0 to 1 are
            // clamped.
            for (float v : {r, g, b})
                p.rgb.push_back((unsigned char)std::clamp(int(v * 255.0f + 0.5f), 0, 255));
            // The width counts the colours, which keeps it in step with the three bytes added for
            // each.
            ++p.width;
        }
        std::fclose(file);
        p.height = 1;
        writePng(p, argv[3]);
        return 0;
    }
    if (mode == "gif" && argc == 3) {
        const Picture p = readGif(argv[2]);
        return p.rgb.empty() && p.width * p.height != 0;
    }
    // Rewrites a PNG's pixels at zlib level 6, to compare our encoder's size.
    if (mode == "repng" && argc == 4) {
        // The copy is 8-bit RGB whatever the source's format was, so sizes compare fairly for
        // sources of that same format.
        writePng(readPng(argv[2]), argv[3]);
        return 0;
    }
    if (mode == "idat" && argc == 4)
        return extractImageData(argv[2], argv[3]);
    // Dropping the 8 characters of "inflate-" leaves the library name that inflateWith compares.
    if ((mode == "inflate-zlib" || mode == "inflate-libdeflate") && argc == 5)
        return inflateWith(mode.substr(8), argv[2], std::size_t(std::strtoull(argv[3], nullptr, 10)),
                           std::atoi(argv[4]));
    std::fprintf(stderr,
                 "usage: peer make BASE W H | make-webp BASE W H | djpeg IN OUT | png IN | gif IN | webp IN | "
                 "palette IN.txt OUT.png | repng IN OUT | idat IN.png OUT.zlib | "
                 "inflate-zlib|inflate-libdeflate IN.zlib SIZE REPEAT\n");
    return 2;
}

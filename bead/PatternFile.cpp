/*
 * Turns the text form of a bead pattern into layers and back, one line per row. Reading goes line
 * by line: the first line picks the type, later rows gather in one buffer, and a blank line or the
 * end of the stream hands that buffer to the pattern as a layer. What a row must look like depends
 * on the type and on how many rows the layer has so far; a row that fails ends the read with a
 * worded message. Writing produces the same layout, ring by ring for circles and in rows of fixed
 * length for the other types.
 */
#include "bead/PatternFile.h"

#include "bead/LineReader.h"
#include "framework/core/Exception.h"
#include "framework/stream/TextWriter.h"
#include "framework/text/Excerpt.h"

#include <algorithm>

namespace Quilto {

using namespace ZARV;

namespace {

// Always returns false, so a caller can report and leave in one return statement. A null message
// drops the text.
bool refused(const std::string& source, std::uint32_t lineNumber, const std::string& problem, std::string* message)
{
    if (message)
        *message = source + ", line " + std::to_string(lineNumber) + ": " + problem;
    return false;
}

// Joins the names with commas and puts "or" before the last, so three names would read as A, B or
// C.
std::string typeList()
{
    std::string list;
    for (std::uint32_t type = 0; type < patternTypeCount; ++type)
        list += std::string(type == 0 ? "" : type + 1 == patternTypeCount ? " or " : ", ") + patternTypeNames[type];
    return list;
}

// Hex cells sit where the byte's position and the row have the same parity;
// quilto writes blanks between them.
std::string hexRowProblem(const std::string& line, std::uint32_t row)
{
    if (line.size() % 2 != 0)
        return "Expected an even number of bytes in a hex row, a cell and a blank for each peg. ";
    // Row 0 has cells at bytes 0, 2, 4 and blanks from byte 1; row 1 has them the other way round.
    // The message counts bytes from 1.
    for (std::size_t i = (row + 1) % 2; i < line.size(); i += 2)
        if (line[i] != ' ')
            return "Expected a blank at byte " + std::to_string(i + 1) +
                   " of this hex row: blanks sit between the cells, and odd rows start with one. ";
    return "";
}

// Counts the line's well-formed UTF-8 characters of more than one byte, and
// whether it also holds bytes from 128 up that are none.
std::size_t utf8Characters(const std::string& line, bool& otherHighBytes)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t length = std::uint8_t(line[i]) < 0x80 ? 1 : Text::utf8Length(line.substr(i, 4));
        characters += length > 1;
        // The flag is raised here but not lowered, so one variable can gather the answer over many
        // lines.
        otherHighBytes = otherHighBytes || (length == 1 && std::uint8_t(line[i]) >= 0x80);
        i += length;
    }
    return characters;
}

const char* const utf8Cells =
    "The cells are UTF-8 characters, some of more than one byte, where a cell is one "
    "byte: save the pattern in Latin-1 (ISO 8859-1), as quilto writes it. ";

} // namespace

bool readPattern(ReadStream& stream, BeadPattern& pattern, const std::string& source, std::string* problem)
{
    pattern.clear();
    LineReader lines(stream);
    std::string line, buffer;
    std::uint32_t rows = 0, length = 0, lineNumber = 0, utf8Line = 0;
    bool otherHighBytes = false;
    // The length is in bytes, so a hex row of 10 bytes is 5 pegs wide. A circle measures its row
    // count both ways: the centre and two rings give 3 by 3.
    const auto finishLayer = [&] {
        Tuple<2, unsigned> size(length, rows);
        if (pattern.type() == Hex)
            size = Tuple<2, unsigned>(length / 2, rows);
        else if (pattern.type() == Circle)
            size = Tuple<2, unsigned>(rows, rows);
        pattern.addLayer(size, std::move(buffer));
        // A moved-from string has no stated content, hence the clear. A length of 0 marks the next
        // row as the first of its layer.
        buffer.clear();
        rows = 0;
        length = 0;
    };
    // A row that does not fit may do so for UTF-8 characters in it or before, which are then the reason given.
    const auto refuseRow = [&](const std::string& rowProblem) {
        bool other = false;
        const bool utf8 = utf8Line != 0 || utf8Characters(line, other) > 0;
        return refused(source, lineNumber, utf8 ? utf8Cells : rowProblem, problem);
    };
    while (lines.next(line)) {
        ++lineNumber;
        if (lineNumber == 1) {
            const PatternType type = typeFromName(line);
            if (type >= patternTypeCount)
                return refused(source, lineNumber,
                               "\"" + Text::excerpt(line) + "\" is no pattern type; expected " + typeList() + ". ",
                               problem);
            pattern.setType(type);
            continue;
        }
        if (line.empty()) {
            // Repeated blank lines, and the one after the type name, add no empty layers.
            if (!buffer.empty())
                finishLayer();
            continue;
        }
        if (pattern.type() == Hex) {
            const std::string rowProblem = hexRowProblem(line, rows);
            if (!rowProblem.empty())
                return refuseRow(rowProblem);
        }
        if (pattern.type() == Circle && rows == 0 && line.size() != 1)
            return refuseRow("Expected 1 cell, the centre, as the first row of a circle layer. ");
        // Layer strings are indexed with 32 bits.
        const std::uint64_t bytes = line.size();
        // This limit also makes the later cast of the row's length to 32 bits lossless.
        if (buffer.size() + bytes > 0xFFFFFFFFull)
            return refused(source, lineNumber, "Expected a layer of at most 4294967295 bytes. ", problem);
        ++rows;
        // A circle's second row is ring 1 with 6 cells, its third is ring 2 with 12. A first row
        // is not compared, since length is still 0.
        const std::uint64_t expected = pattern.type() == Circle ? 6ull * (rows - 1) : length;
        if (length != 0 && bytes != expected)
            return refuseRow("Missmatching line length. Expected " + std::to_string(expected) +
                             (pattern.type() == Circle ? " cells, ring " + std::to_string(rows - 1) + " of a circle. "
                                                       : " bytes, as the layer's first row has. "));
        // Must run before the swap below, which leaves line empty.
        if (utf8Characters(line, otherHighBytes) > 0 && utf8Line == 0)
            utf8Line = lineNumber;
        if (length == 0)
            length = std::uint32_t(bytes);
        // A layer of one long row is kept without a copy.
        if (buffer.empty())
            buffer.swap(line);
        else
            buffer += line;
    }
    // Only UTF-8 in the whole file: an editor's, not bytes quilto wrote.
    if (utf8Line != 0 && !otherHighBytes) {
        // Two neighbouring Latin-1 cells can look like one UTF-8 character, so the verdict waits
        // for the end of the file. The message then names the first line with such characters, not
        // the last one read.
        lineNumber = utf8Line;
        return refused(source, lineNumber, utf8Cells, problem);
    }
    // The last layer may end with the file instead of a blank line.
    if (!buffer.empty())
        finishLayer();
    return true;
}

namespace {

void writeRows(TextWriter& writer, const std::string& symbols, std::uint64_t rowLength)
{
    // A step of 0 would never advance, so a layer of width 0 goes out as a single row.
    if (rowLength == 0)
        rowLength = std::max<std::uint64_t>(symbols.size(), 1);
    for (std::uint64_t at = 0; at < symbols.size(); at += rowLength)
        writer << symbols.substr(at, rowLength) << EndOfLine;
}

void writeRings(TextWriter& writer, const std::string& symbols)
{
    if (symbols.empty())
        return;
    writer << symbols[0] << EndOfLine;
    std::uint64_t ring = 1;
    // The offset moves by the current ring's size before ring grows: ring 1 starts at 1, ring 2 at
    // 7, ring 3 at 19.
    for (std::uint64_t at = 1; at < symbols.size(); at += 6 * ring, ++ring)
        writer << symbols.substr(at, 6 * ring) << EndOfLine;
}

} // namespace

void writePattern(const BeadPattern& pattern, WriteStream& stream)
{
    // Checked before anything is written, and before the type is used as an index into the names.
    const PatternType type = pattern.type();
    if (type >= patternTypeCount)
        throw SupportException("Pattern style not supported. ");
    // A new writer ends lines with a line feed.
    TextWriter writer(stream);
    writer << patternTypeNames[type] << EndOfLine << EndOfLine;
    for (std::uint32_t i = 0; i < pattern.layerCount(); ++i) {
        // A hex layer's size counts pegs, but its symbols hold a blank beside each cell: 5 pegs
        // make rows of 10 bytes.
        const PatternLayer& layer = pattern.layer(i);
        if (type == Circle)
            writeRings(writer, layer.symbols);
        else
            writeRows(writer, layer.symbols, type == Hex ? 2ull * layer.size[0] : layer.size[0]);
        writer << EndOfLine;
    }
}

} // namespace Quilto

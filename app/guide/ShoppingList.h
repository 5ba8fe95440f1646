#pragma once

#include "bead/Palette.h"
#include "framework/stream/Stream.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Quilto {

class BeadPattern;

// A symbol byte in hexadecimal, such as "0xE9".
std::string hexSymbol(std::uint8_t symbol);

// Cells per symbol, in total and per board. A "." the palette leaves free is
// an empty peg and no colour to buy; any other free symbol is a colour the
// palette lacks and is listed as such.
class ShoppingList {
public:
    using Counts = std::array<std::uint64_t, 256>;

    struct Entry {
        std::uint8_t symbol;
        bool defined;
        std::uint64_t count;
    };

    explicit ShoppingList(const Palette& palette) : palette(palette) {}

    // Later counts go to the new board.
    void addBoard(const std::string& label);
    void add(std::uint8_t symbol);
    // Every cell of every layer, on the current board.
    void addCells(BeadPattern& pattern);

    // Most used first, ties in byte order.
    std::vector<Entry> entries() const { return sorted(total); }
    std::vector<Entry> boardEntries(std::size_t board) const { return sorted(boards[board].counts); }
    // Cells holding a bead of the palette.
    std::uint64_t beads() const;

    // RFC 4180 in UTF-8: a row with the title, then the columns symbol, code,
    // name, finish, red, green, blue, total and one per board.
    // label gives each symbol as the guide prints it.
    void writeCsv(ZARV::WriteStream& stream, const std::string& title,
                  const std::function<std::string(std::uint8_t)>& label) const;
    // The warning naming the symbols the palette lacks and their cells; empty
    // when it lacks none.
    std::string undefinedWarning(const std::string& paletteName, const std::string& consequence) const;

private:
    struct Board {
        std::string label;
        Counts counts{};
    };

    std::vector<Entry> sorted(const Counts& counts) const;

    const Palette& palette;
    Counts total{};
    std::vector<Board> boards;
};

} // namespace Quilto

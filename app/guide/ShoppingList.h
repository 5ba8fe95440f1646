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
    void addBoard();
    void add(std::uint8_t symbol);
    // Every cell of every layer, on the current board.
    void addCells(BeadPattern& pattern);

    // Most used first, ties in byte order.
    std::vector<Entry> entries() const { return sorted(total); }
    std::vector<Entry> boardEntries(std::size_t board) const { return sorted(boardCounts(board)); }
    std::size_t boards() const;
    // Cells holding a bead of the palette.
    std::uint64_t beads() const;

    // RFC 4180 in UTF-8: a row with the title, then the columns symbol, code,
    // name, finish, red, green, blue, total and one per board.
    // label gives each symbol as the guide prints it, boardLabel each board's
    // name. Written row by row.
    void writeCsv(ZARV::WriteStream& stream, const std::string& title,
                  const std::function<std::string(std::uint8_t)>& label,
                  const std::function<std::string(std::size_t)>& boardLabel) const;
    // The warning naming the symbols the palette lacks and their cells; empty
    // when it lacks none.
    std::string undefinedWarning(const std::string& paletteName, const std::string& consequence) const;

private:
    std::vector<Entry> sorted(const Counts& counts) const;
    Counts boardCounts(std::size_t board) const;
    std::uint64_t boardCount(std::size_t board, std::uint8_t symbol) const;
    void closeBoard();

    const Palette& palette;
    Counts total{};
    // The last board counts in full until the next begins.
    Counts current{};
    bool open = false;
    // Where each closed board's colours begin in used.
    std::vector<std::size_t> starts;
    // Each closed board's colours in byte order, the symbol in the top byte
    // above the count: boards of a few colours stay small however many.
    std::vector<std::uint64_t> used;
};

} // namespace Quilto

#pragma once

#include "framework/core/Color.h"
#include "framework/core/Exception.h"
#include "framework/stream/Stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quilto {

// The surfaces beads are sold in, the plain one first. A palette entry
// without a finish is solid.
const std::vector<std::string>& beadFinishes();
bool isBeadFinish(std::string_view name);

// Bead colours by symbol byte; every byte value can be a symbol. A colour may
// carry a name, such as "H05 Red", whose first word is the maker's code, and
// a finish. A brand range also states its title, its bead pitch and the side
// of its square board.
class Palette {
public:
    Palette() { clear(); }

    void clear();
    bool isFree(std::uint8_t symbol) const { return (free[symbol / 32] >> (symbol % 32)) & 1u; }
    void set(std::uint8_t symbol, const ZARV::Color& color, std::string name = {}, std::string finish = {});
    ZARV::Color colorOf(std::uint8_t symbol) const { return colors[symbol]; }
    // Empty for a colour without a name.
    const std::string& nameOf(std::uint8_t symbol) const { return names[symbol]; }
    // "solid" for an entry without a finish.
    const std::string& finishOf(std::uint8_t symbol) const;
    // Some defined entry is other than solid.
    bool hasFinishes() const;
    std::string_view codeOf(std::uint8_t symbol) const;
    // The defined symbols whose code is code, in byte order; a range may list
    // one code for several entries.
    std::vector<std::uint8_t> symbolsOfCode(std::string_view code) const;
    // The colours of the defined symbols, in byte order of the symbols.
    std::vector<ZARV::Color> definedColors() const;
    std::vector<std::uint8_t> definedSymbols() const;
    // The defined symbol closest to color; ties go to the smaller byte, and a
    // palette without symbols yields 0.
    std::uint8_t nearest(const ZARV::Color& color, const ZARV::ColorDistance& distance) const;

    // Empty, 0 and 0 where the file does not state them.
    std::string title;
    float pitchMillimetres;
    unsigned boardPegs;

private:
    std::uint32_t free[8];
    ZARV::Color colors[256];
    std::string names[256];
    // Empty for solid.
    std::string finishes[256];
};

// A fault in one line of a palette: where it is, and what it is.
class PaletteLineException : public ZARV::ExceptionBase<PaletteLineException> {
public:
    PaletteLineException(std::string source, std::uint64_t line, const ZARV::Exception& fault)
        : source(std::move(source)), line(line), fault(fault.clone())
    {
    }
    void writeMessage(std::ostream& out) const override;

    std::string source;
    std::uint64_t line;
    std::shared_ptr<const ZARV::Exception> fault;
};

// A symbol refused for a reason a person can act on.
class RefusedSymbolException : public ZARV::ExceptionBase<RefusedSymbolException> {
public:
    explicit RefusedSymbolException(std::string reason) : reason(std::move(reason)) {}
    void writeMessage(std::ostream& out) const override;

    std::string reason;
};

// Replaces the palette's content with the entries of the stream; a malformed
// entry raises a PaletteLineException naming source and the line, whose fault
// is a ParseException, a ConversionException or a RefusedSymbolException. A
// symbol defined again is told to warn, which may be empty.
bool readPalette(ZARV::ReadStream& stream, Palette& palette, const std::string& source = "palette",
                 const std::function<void(const std::string&)>& warn = {});

// A symbol as a message shows it: a byte from 128 up as its Latin-1
// character, a control byte escaped.
std::string shownSymbol(std::uint8_t symbol);
void writePalette(const Palette& palette, ZARV::WriteStream& stream);

} // namespace Quilto

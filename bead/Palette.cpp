#include "bead/Palette.h"

#include "framework/core/Exception.h"
#include "framework/stream/TextWriter.h"
#include "framework/text/CaptureMap.h"
#include "framework/core/Convert.h"
#include "framework/text/Match.h"
#include "framework/text/Matcher.h"
#include "framework/text/TextReader.h"

#include <memory>
#include <string>

namespace Quilto {

using namespace ZARV;

void Palette::clear()
{
    for (std::uint32_t& word : free)
        word = 0xFFFFFFFFu;
    for (Color& color : colors)
        color = Color(0.0f, 0.0f, 0.0f);
}

void Palette::set(std::uint8_t symbol, const Color& color)
{
    free[symbol / 32] &= ~(1u << (symbol % 32));
    colors[symbol] = color;
}

std::vector<ZARV::Color> Palette::definedColors() const
{
    std::vector<ZARV::Color> defined;
    for (unsigned symbol = 0; symbol < 256; ++symbol)
        if (!isFree(std::uint8_t(symbol)))
            defined.push_back(colors[symbol]);
    return defined;
}

std::uint8_t Palette::nearest(const Color& color, const ColorDistance& distance) const
{
    float best = -1.0f;
    std::uint8_t symbol = 0;
    for (std::uint32_t s = 0; s < 256; ++s) {
        if (isFree(std::uint8_t(s)))
            continue;
        const float d = distance(colors[s], color);
        if (best < 0.0f || d < best) {
            best = d;
            symbol = std::uint8_t(s);
        }
    }
    return symbol;
}

namespace {

constexpr std::uint32_t numberId = 0;
constexpr std::uint32_t symbolId = 1;

Match<char>::Pattern* whitespaceRun()
{
    using M = Match<char>;
    return new M::Repeat(new M::SymbolSet(M::whitespace, sizeof M::whitespace), 1, M::Repeat::unbounded);
}

// symbol, whitespace, then three unsigned decimal numbers each ended by
// whitespace or by the end of the line
std::unique_ptr<Match<char>::Pattern> entryPattern()
{
    using M = Match<char>;
    M::Pattern* digit = (new M::Disjunction())->add(new M::Range('0', '9'))->add(new M::Symbol('.'));
    M::Pattern* number = new M::Repeat(digit, 1, M::Repeat::unbounded, numberId);
    M::Pattern* separator = (new M::Disjunction())->add(whitespaceRun())->add(new M::End());
    M::Pattern* component = (new M::Sequence())->add(number)->add(separator);
    auto* entry = new M::Sequence();
    entry->add(new M::AnySymbol(symbolId))
        ->add(whitespaceRun())
        ->add(new M::Repeat(component, 3, 3))
        ->add(new M::End());
    return std::unique_ptr<M::Pattern>(entry);
}

} // namespace

bool readPalette(ReadStream& stream, Palette& palette)
{
    palette.clear();
    const std::unique_ptr<Match<char>::Pattern> entry = entryPattern();
    TextReader reader(stream);
    reader.setNewline(Lf);
    Match<char>::Matcher matcher;
    std::string line;
    while (!stream.atEnd()) {
        reader.readLine(line);
        if (!matcher.match(*entry, line))
            throw ParseException(line, "palette entry");
        const Match<char>::CaptureMap captures(matcher);
        const auto& numbers = captures.captures(numberId);
        palette.set(std::uint8_t(captures.capture(symbolId).text[0]),
                    Color(Text::convert<float>(numbers.at(0).string()), Text::convert<float>(numbers.at(1).string()),
                          Text::convert<float>(numbers.at(2).string())));
    }
    return true;
}

void writePalette(const Palette& palette, WriteStream& stream)
{
    // A new writer ends lines with a line feed.
    TextWriter writer(stream);
    for (std::uint32_t s = 0; s < 256; ++s) {
        if (palette.isFree(std::uint8_t(s)))
            continue;
        const Color color = palette.colorOf(std::uint8_t(s));
        writer << char(s) << ' ' << color.red() << ' ' << color.green() << ' ' << color.blue() << EndOfLine;
    }
}

} // namespace Quilto

#include "framework/text/ReplaceComponent.h"

#include "framework/core/TypeName.h"
#include "framework/text/Matcher.h"
#include "framework/text/StateIterator.h"

#include <memory>

namespace ZARV::Web {

namespace {

using M = Match<char>;
constexpr auto unbounded = MatchRepeatConstants::unbounded;

enum Capture : std::uint32_t { Name = 0, Escape = 1, Literal = 2 };

// A chunk is a literal followed by the end or by at least one escape or
// placeholder. Requiring the special keeps consecutive chunks from splitting
// one literal run in every possible way, which would make refusing a
// malformed template take exponential time.
std::unique_ptr<M::Pattern> grammar()
{
    auto name = new M::Repeat(new M::Anti(new M::Symbol(')')), 0, unbounded, Name);
    auto placeholder = (new M::Sequence())->add(new M::Fixed("$(", 2))->add(name)->add(new M::Symbol(')'));
    auto escape = new M::Fixed("$$", 2, Escape);
    auto specials = new M::Repeat((new M::Disjunction())->add(escape)->add(placeholder), 1, unbounded);
    auto literal = new M::Repeat(new M::Anti(new M::Symbol('$')), 1, unbounded, Literal);
    auto chunk = (new M::Sequence())->add(literal)->add((new M::Disjunction())->add(new M::End())->add(specials));
    return std::unique_ptr<M::Pattern>((new M::Sequence())->add(new M::Repeat(chunk, 0, unbounded))->add(new M::End()));
}

} // namespace

ReplaceComponent::ReplaceComponent(const std::string& text)
{
    const auto pattern = grammar();
    M::Matcher matcher;
    if (!matcher.match(*pattern, text))
        throw ParseException(text, typeName<ReplaceComponent>());
    // Captured nodes do not nest, so the walk meets them in text order.
    for (M::StateIterator node(matcher.state()); !node.atEnd(); node.advance()) {
        const std::uint32_t id = node.state().id;
        if (id == Literal || id == Escape) {
            const std::string piece = id == Escape ? std::string("$") : text.substr(node.offset(), node.length());
            if (pieces.size() % 2 == 1)
                pieces.back() += piece;
            else
                pieces.push_back(piece);
        } else if (id == Name) {
            if (pieces.size() % 2 == 0)
                pieces.emplace_back();
            pieces.push_back(text.substr(node.offset(), node.length()));
        }
    }
}

void ReplaceComponent::write(TextWriter& writer, const Bindings& bindings) const
{
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i % 2 == 0) {
            writer.write(pieces[i]);
        } else if (const auto found = bindings.find(pieces[i]); found != bindings.end()) {
            writer.write(found->second);
        }
    }
}

} // namespace ZARV::Web

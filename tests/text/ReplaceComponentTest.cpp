/*
 * Checks how a template is cut into parts and what it writes for given bindings. Parts alternate:
 * even positions hold literal text, odd ones hold names, which are looked up when the component is
 * written. An unbound name writes nothing. A malformed template has to throw from the constructor,
 * without delay even when it is long.
 */
#include "framework/text/ReplaceComponent.h"
#include "framework/stream/CppOutStream.h"
#include "framework/text/StaticComponent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ZARV;
using Web::Bindings;

std::string written(const Web::Component& component, const Bindings& bindings)
{
    std::ostringstream out;
    CppOutStream stream(out);
    TextWriter writer(stream);
    component.write(writer, bindings);
    // Read while the writer and stream still exist, so the text has to have reached out when
    // write() returns.
    return out.str();
}

TEST(Web, TemplatesSplitIntoLiteralsAndNames)
{
    struct Case {
        std::string text;
        std::vector<std::string> parts;
        Bindings bindings;
        std::string output;
    };
    // In "a$$$(X)" the first two dollars become a literal one and the third opens the name. Names
    // side by side keep an empty literal between them, which preserves the alternation. A name
    // runs to the first closing bracket and may hold blanks, "$(" or a line break.
    const Case cases[] = {
        {"a$(X)b", {"a", "X", "b"}, {{"X", "1"}}, "a1b"},
        {"a$(X)b", {"a", "X", "b"}, {}, "ab"},
        {"a$$b", {"a$b"}, {}, "a$b"},
        {"a$$$(X)", {"a$", "X"}, {{"X", "v"}}, "a$v"},
        {"a$(X)$(Y)b", {"a", "X", "", "Y", "b"}, {{"X", "1"}, {"Y", "2"}}, "a12b"},
        {"a$()", {"a", ""}, {{"", "e"}}, "ae"},
        {"a$()", {"a", ""}, {}, "a"},
        {"", {}, {{"X", "1"}}, ""},
        {"x$(a b$(\n)y$$", {"x", "a b$(\n", "y$"}, {{"a b$(\n", "!"}}, "x!y$"},
        // Values are written as they are, never expanded again.
        {"a$(X)", {"a", "X"}, {{"X", "$(X)"}}, "a$(X)"},
        {"a$(x)", {"a", "x"}, {{"X", "upper"}}, "a"},
    };
    for (const auto& c : cases) {
        const Web::ReplaceComponent component(c.text);
        EXPECT_EQ(component.parts(), c.parts) << c.text;
        EXPECT_EQ(written(component, c.bindings), c.output) << c.text;
    }
}

TEST(Web, MalformedTemplatesAreRefused)
{
    // "$(X)a" and "$$a" are refused because a non-empty template has to begin with plain text.
    for (const std::string text : {"a$(X", "a$b", "$(X)a", "$$a", "a$", "$", "a$(X))$"}) {
        try {
            Web::ReplaceComponent component(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const ParseException& e) {
            EXPECT_EQ(e.text, text);
            EXPECT_EQ(e.target, "class ZARV::Web::ReplaceComponent");
        }
    }
}

TEST(Web, LongMalformedTemplateIsRefusedQuickly)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(Web::ReplaceComponent(std::string(20000, 'a') + "$x"), ParseException);
    // 20001 is odd: after 10000 escaped pairs a single dollar is left before the x.
    EXPECT_THROW(Web::ReplaceComponent("a" + std::string(20001, '$') + "x"), ParseException);
    // A backtracking blow-up would take hours on these; the bound is loose so
    // that a loaded or instrumented machine does not fail it.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed.count(), 10.0);
}

TEST(Web, StaticComponentWritesItsTextUnchanged)
{
    const Web::StaticComponent component("a$(X)$$b");
    EXPECT_EQ(written(component, {{"X", "1"}}), "a$(X)$$b");
}

} // namespace

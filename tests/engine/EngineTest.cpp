// The engine without the command line: every entry point on inputs held in
// memory gives the bytes and messages the program gives for the same files.
#include "app/engine/Engine.h"
#include "bead/BeadPattern.h"
#include "bead/Palette.h"
#include "bead/PatternFile.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/BufferStream.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using Quilto::BeadPattern;
using Quilto::Engine;
using QuiltoTest::readFile;
using QuiltoTest::runQuilto;
using QuiltoTest::writeFile;

namespace {

// A 24 × 16 picture of two gradients and a grey bar.
std::string picture()
{
    // Three bytes for each pixel, row by row. The gradients stay within a byte: red ends at 230,
    // green at 225, and blue falls to 255 - 115 - 60 = 80. The size in the header has to match the
    // two loops.
    std::string pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool bar = y >= 6 && y < 9;
            pixels += char(bar ? 128 : x * 10);
            pixels += char(bar ? 128 : y * 15);
            pixels += char(bar ? 128 : 255 - x * 5 - y * 4);
        }
    return "P6\n24 16\n255\n" + pixels;
}

const std::string palette = "r 1 0 0\ng 0 1 0\nb 0 0 1\nw 1 1 1\nk 0.1 0.1 0.1\ny 1 1 0\n";
// Two layers, a free cell and a symbol the palette lacks.
const std::string pattern = "square\n\nrgbw\nk.rq\nbbgg\n\nyy\nrk\n\n";

// The bytes come before the stream over them, as a base, so that they are
// made first and gone last.
struct HeldBytes {
    // The view must point into the member, not into the argument, which may be gone after the
    // call; hence this->text. The member text is declared before the view because members are
    // initialised in that order.
    explicit HeldBytes(const std::string& text) : text(text), view(this->text.data(), this->text.size()) {}
    const std::string text;
    ZARV::BorrowConstBuffer view;
};

// Bases are built in the order of this list, whatever the initialiser says. With the two swapped,
// the stream would be handed a view that does not exist yet. The bytes are a copy, so a later
// change to the fixture's files does not reach an open stream.
class HeldInput : private HeldBytes, public ZARV::ConstBufferStream {
public:
    explicit HeldInput(const std::string& bytes) : HeldBytes(bytes), ConstBufferStream(view) {}
};

class StringOutput : public ZARV::WriteStream {
public:
    // Collects the writes in order, so the string ends up holding what a file would.
    void write(const void* source, std::uint64_t count) override
    {
        bytes.append(static_cast<const char*>(source), count);
    }
    std::string bytes;
};

class EngineTest : public testing::Test {
protected:
    // Puts the inputs on disk for the program, while the engine gets the same bytes from the map.
    // Entries that a test adds to the map later are not written here, so the test must write them
    // itself if the program needs them.
    void SetUp() override
    {
        directory = QuiltoTest::makeTempDirectory();
        for (const auto& [name, bytes] : files)
            writeFile(directory + "/" + name, bytes);
    }

    // What the program writes to the named file.
    std::string programFile(const std::vector<std::string>& arguments, const std::string& output)
    {
        // A failed run is reported but does not stop the test; the comparison that follows then
        // shows the difference too.
        const QuiltoTest::RunResult result = runQuilto(arguments, directory);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return readFile(directory + "/" + output);
    }

    // Makes a new engine on each call, but all of them report into the fixture's warnings and
    // stages. These grow from call to call, so a test that compares them after several runs has to
    // clear them in between. The callbacks look at the fixture when they are called, so files may
    // be added after the engine was made.
    Engine engine()
    {
        return Engine({[this](const std::string& name) -> std::unique_ptr<ZARV::RandomReadStream> {
                           const auto file = files.find(name);
                           // A null stream tells the engine that the host has no input of this
                           // name, which is how missing.ppm is refused in the last test.
                           return file == files.end() ? nullptr : std::make_unique<HeldInput>(file->second);
                       },
                       [this](const std::string& message) { warnings.push_back(message); },
                       [this](const std::string& stage, double fraction) {
                           stages.push_back({stage, fraction});
                       }});
    }

    // One stage going from 0 to 1 and never back.
    static void expectStage(const std::vector<std::pair<std::string, double>>& reported, const std::string& stage)
    {
        // The assertion leaves this helper alone, not the calling test, and keeps front() and
        // back() from being called on an empty list.
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.front().second, 0.0);
        EXPECT_EQ(reported.back().second, 1.0);
        for (std::size_t i = 0; i < reported.size(); ++i) {
            EXPECT_EQ(reported[i].first, stage);
            EXPECT_LE(reported[i].second, 1.0);
            if (i > 0) {
                // Equal fractions may follow each other; a step back is what fails.
                EXPECT_GE(reported[i].second, reported[i - 1].second) << stage << " " << i;
            }
        }
    }

    // The engine returns a pattern in memory and the program writes text, so the pattern is
    // written out before the two are compared.
    static std::string text(const BeadPattern& result)
    {
        StringOutput out;
        Quilto::writePattern(result, out);
        return out.bytes;
    }

    // Keyed by the name that both the options and the command line use, so one request means the
    // same input on either side.
    std::map<std::string, std::string> files{
        {"picture.ppm", picture()}, {"palette.txt", palette}, {"pattern.txt", pattern}};
    std::string directory;
    std::vector<std::string> warnings;
    std::vector<std::pair<std::string, double>> stages;
};

} // namespace

TEST_F(EngineTest, PictureGivesTheProgramsPattern)
{
    // The arguments and the options state the same request twice. Nothing else ties them together,
    // so a change to one needs the same change to the other.
    struct Case {
        std::vector<std::string> arguments;
        Quilto::PictureOptions options;
    };
    // Starts from the defaults plus the two inputs, so each case spells out just what it changes.
    const auto options = [](auto change) {
        Quilto::PictureOptions options;
        options.picture = "picture.ppm";
        options.palette = "palette.txt";
        change(options);
        return options;
    };
    const Case cases[] = {
        {{}, options([](auto&) {})},
        {{"--pegboard", "square", "12", "--dithering"}, options([](auto& o) {
             // Dithering goes with a square pegboard here; the test of refusals expects it to be
             // turned down on a hex one.
             o.pegboard = Quilto::Pegboard{"square", 12};
             o.dithering = true;
         })},
        {{"--pegboard", "hex", "9", "--max-colors", "3", "--perceptual"}, options([](auto& o) {
             o.pegboard = Quilto::Pegboard{"hex", 9};
             o.maxColors = 3;
             o.perceptual = true;
         })},
        {{"--pegboard", "square", "10", "--sharp", "--transparent-color", "0.5", "0.5", "0.5",
          "--transparent-threshold", "0.1"},
         options([](auto& o) {
             o.pegboard = Quilto::Pegboard{"square", 10};
             o.sharp = true;
             o.transparentColor = ZARV::Color(0.5f, 0.5f, 0.5f);
             o.transparentThreshold = 0.1f;
         })},
        {{"--crop", "2", "3", "16", "10", "--exclude", "w,k", "--hsv-weights", "1", "2", "1"}, options([](auto& o) {
             o.crop = Quilto::PictureBox{2, 3, 16, 10};
             o.exclude = "w,k";
             o.hsvWeights = std::array<float, 3>{1, 2, 1};
         })},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"picture", "picture.ppm", "palette.txt", "out.txt"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const std::string expected = programFile(arguments, "out.txt");
        // Reports of the previous case would otherwise come first and break the run from 0 to 1.
        stages.clear();
        EXPECT_EQ(text(engine().picture(c.options)), expected) << arguments.back();
        // Decoding from start to end, then matching; the file is read in steps.
        const auto matching =
            std::find_if(stages.begin(), stages.end(), [](const auto& stage) { return stage.first == "matching"; });
        // At least three decoding reports must come before matching, so there is one besides the
        // start and the end. Without a matching stage the iterator is the end of the list, and the
        // last check fails on an empty range.
        EXPECT_GT(matching - stages.begin(), 2);
        // The parentheses matter: braces would make a vector of two iterators instead of copying
        // the range between them.
        expectStage(std::vector(stages.begin(), matching), "decoding");
        expectStage(std::vector(matching, stages.end()), "matching");
    }
}

TEST_F(EngineTest, ShowDrawsEachLayerAsTheProgramDoes)
{
    for (const std::string image : {"out.png", "out.pgm"}) {
        const QuiltoTest::RunResult result = runQuilto(
            {"show", "palette.txt", "pattern.txt", image, "-s", "3", "--background", "0", "0.5", "1"}, directory);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // The first layer keeps the given name and the second gets its number before the
        // extension: out.png and out_1.png.
        const std::size_t dot = image.rfind('.');
        const std::string layers[] = {readFile(directory + "/" + image),
                                      readFile(directory + "/" + image.substr(0, dot) + "_1" + image.substr(dot))};
        warnings.clear();
        // Both outputs exist before the engine runs, so the references handed out stay valid. A
        // request for a third layer makes at() throw.
        std::vector<StringOutput> outputs(2);
        std::vector<std::uint32_t> asked;
        engine().show({"palette.txt", "pattern.txt", image, 3.0f, ZARV::Color(0.0f, 0.5f, 1.0f)},
                      [&](std::uint32_t layer) -> ZARV::WriteStream& {
                          asked.push_back(layer);
                          return outputs.at(layer);
                      });
        // Each layer's output is asked for once, and in order.
        EXPECT_EQ(asked, (std::vector<std::uint32_t>{0, 1}));
        EXPECT_EQ(outputs[0].bytes, layers[0]) << image;
        EXPECT_EQ(outputs[1].bytes, layers[1]) << image;
        ASSERT_EQ(warnings.size(), 1u);
        // The engine passes a warning without a line end, and the program prints it with one.
        EXPECT_EQ(warnings[0] + "\n", result.err);
    }
}

TEST_F(EngineTest, DocumentsAreTheProgramsDocuments)
{
    using Quilto::DocumentKind;
    Quilto::DocumentOptions options;
    options.palette = "palette.txt";
    options.patterns = {"pattern.txt", "pattern.txt"};
    // The first layer is 4 cells wide and 3 high, so it needs two boards of 3; the second, 2 by 2,
    // needs one. Two copies of the pattern make the six boards counted below.
    options.board = 3;
    options.mirror = true;
    // The engine gets its output through a callback, as with show, but here a single stream takes
    // the whole document.
    const auto document = [&](DocumentKind kind) {
        StringOutput out;
        engine().document(options, kind, [&]() -> ZARV::WriteStream& { return out; });
        return out.bytes;
    };
    const std::vector<std::string> arguments{"instruction", "palette.txt", "pattern.txt", "pattern.txt",
                                             "--board",     "3",           "--mirror"};
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), arguments.begin(), arguments.end());
        return more;
    };
    // The PDF has to come first: the stages are not cleared in this test, and the count after this
    // line must cover this document alone.
    EXPECT_EQ(document(DocumentKind::Pdf), programFile(with({"-o", "guide.pdf"}), "guide.pdf"));
    // A report before each of the six boards' pages, then the end.
    EXPECT_EQ(stages.size(), 7u);
    expectStage(stages, "pages");
    EXPECT_EQ(document(DocumentKind::Csv), programFile(with({"-o", "list.csv"}), "list.csv"));
    // Without -o the program writes LaTeX to its standard output, so there is no file to read.
    EXPECT_EQ(document(DocumentKind::Latex), runQuilto(arguments, directory).out);

    // The kind follows from the last extension, in upper or lower case and with directories
    // allowed. A bare "pdf" has no extension, and "guide.pdf.txt" counts as txt; both give no
    // kind.
    const std::pair<const char*, std::optional<DocumentKind>> kinds[] = {{"guide.pdf", DocumentKind::Pdf},
                                                                         {"a/list.CSV", DocumentKind::Csv},
                                                                         {"x.tex", DocumentKind::Latex},
                                                                         {"guide.doc", std::nullopt},
                                                                         {"pdf", std::nullopt},
                                                                         {"guide.pdf.txt", std::nullopt}};
    for (const auto& [name, kind] : kinds)
        EXPECT_EQ(Engine::documentKind(name), kind) << name;
}

TEST_F(EngineTest, PackCreateAndPaletteAreTheProgramsResults)
{
    const QuiltoTest::RunResult packed =
        runQuilto({"pack", "square", "2", "palette.txt", "pattern.txt", "pattern.txt"}, directory);
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    EXPECT_EQ(text(engine().pack({{"square", 2}, "palette.txt", {"pattern.txt", "pattern.txt"}})), packed.out);
    // The partial-panel notice comes once, before the palette's warning.
    std::string err;
    // Collected before the later engine calls can add to the warnings. Joining them in order also
    // checks the order in which they were given.
    for (const std::string& warning : warnings)
        err += warning + "\n";
    EXPECT_EQ(err, packed.err);

    Quilto::CreateOptions create;
    create.pegboard = {"hex", 5};
    create.fill = 'w';
    create.reshape = "pattern.txt";
    create.fillPalette = "palette.txt";
    EXPECT_EQ(text(engine().create(create)), runQuilto({"create", "hex", "5", "--fill", "w", "--reshape", "pattern.txt",
                                                        "--fill-palette", "palette.txt"},
                                                       directory)
                                                 .out);

    // The pattern as the jobs read it, written back as it was.
    EXPECT_EQ(text(engine().pattern("pattern.txt")), pattern);

    StringOutput colours;
    // A palette is compared through its written form as well, this time with the file that the
    // program leaves behind.
    Quilto::writePalette(engine().paletteFromPicture("picture.ppm"), colours);
    EXPECT_EQ(colours.bytes, programFile({"palette", "picture.ppm", "colours.txt"}, "colours.txt"));
}

TEST_F(EngineTest, BuiltinsAreTheProgramsBuiltins)
{
    std::string names;
    for (const std::string& name : engine().builtins())
        names += (names.empty() ? "" : ", ") + name;
    // The list's first line; the brand ranges' sizes follow it.
    const std::string listed = runQuilto({"builtin"}).out;
    // The substring keeps the line end. If the listing had none, npos + 1 would wrap to 0 and the
    // empty string would fail the comparison.
    EXPECT_EQ("Builtins: " + names + "\n", listed.substr(0, listed.find('\n') + 1));
    EXPECT_TRUE(engine().hasBuiltin("palettes/hama.txt"));
    // The host does have an input of this name, which must not make it a built-in.
    EXPECT_FALSE(engine().hasBuiltin("palette.txt"));
    const std::vector<std::uint8_t> bytes = engine().builtin("palettes/hama.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), runQuilto({"builtin", "palettes/hama.txt"}).out);
    // A built-in name wins over the host's input of that name.
    files["palettes/hama.txt"] = "x 0 0 0\n";
    // `read` gets the palette asked for by its built-in name, while the host offers a one-colour
    // file under that name. `builtin` gets the built-in bytes read as the host's hama.txt. They
    // match only if the host's one-colour file was passed over.
    StringOutput builtin, read;
    Quilto::writePalette(engine().palette("palettes/hama.txt"), read);
    files["hama.txt"] = std::string(bytes.begin(), bytes.end());
    Quilto::writePalette(engine().palette("hama.txt"), builtin);
    EXPECT_EQ(read.bytes, builtin.bytes);
}

TEST_F(EngineTest, RefusalsCarryTheProgramsMessages)
{
    // A header whose checksum is wrong.
    files["broken.png"] =
        std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\2\0\0\0\2\x08\x02\0\0\0\0\0\0\0", 33) + std::string(64, '\0');
    files["hex.txt"] = "hex\n\nr g \n\n";
    // The second row has two cells where the first has three.
    files["short.txt"] = "square\n\nrgb\nrg\n\n";
    // SetUp has already run, so the new inputs must be written to the directory for the program to
    // find them.
    writeFile(directory + "/short.txt", files["short.txt"]);
    // The picture's text contains zero bytes, which is why its length of 33 is given: 8 of
    // signature, then 4 of size, 4 of type, 13 of data and 4 of checksum.
    writeFile(directory + "/broken.png", files["broken.png"]);
    writeFile(directory + "/hex.txt", files["hex.txt"]);
    struct Case {
        std::vector<std::string> arguments;
        std::function<void(Engine&)> call;
    };
    // The returned function keeps its own copy of the change, since it runs long after this call.
    // The options it starts from are valid, so the change alone causes the refusal.
    const auto picture = [](auto change) {
        return [change](Engine& engine) {
            Quilto::PictureOptions options;
            options.picture = "picture.ppm";
            options.palette = "palette.txt";
            change(options);
            engine.picture(options);
        };
    };
    const Case cases[] = {
        {{"picture", "missing.ppm", "palette.txt", "o.txt"}, picture([](auto& o) { o.picture = "missing.ppm"; })},
        {{"picture", "broken.png", "palette.txt", "o.txt"}, picture([](auto& o) { o.picture = "broken.png"; })},
        {{"picture", "picture.ppm", "palettes/HAMA.txt", "o.txt"},
         picture([](auto& o) { o.palette = "palettes/HAMA.txt"; })},
        {{"picture", "picture.ppm", "palette.txt", "o.txt", "--pegboard", "round", "5"}, picture([](auto& o) {
             o.pegboard = Quilto::Pegboard{"round", 5};
         })},
        {{"picture", "picture.ppm", "palette.txt", "o.txt", "--pegboard", "hex", "5", "--dithering"},
         picture([](auto& o) {
             o.pegboard = Quilto::Pegboard{"hex", 5};
             o.dithering = true;
         })},
        {{"picture", "picture.ppm", "palette.txt", "o.txt", "--only", "r,z"}, picture([](auto& o) { o.only = "r,z"; })},
        {{"show", "palette.txt", "pattern.txt", "o.bin"},
         [](Engine& engine) {
             // The output callback throws, so the engine must refuse before it asks for an output.
             // A logic_error is caught apart from the refusals below and fails the test.
             engine.show({"palette.txt", "pattern.txt", "o.bin"},
                         [](std::uint32_t) -> ZARV::WriteStream& { throw std::logic_error("no output"); });
         }},
        {{"show", "palette.txt", "short.txt", "o.png"},
         [](Engine& engine) {
             engine.show({"palette.txt", "short.txt", "o.png"},
                         [](std::uint32_t) -> ZARV::WriteStream& { throw std::logic_error("no output"); });
         }},
        {{"pack", "square", "2", "palette.txt", "hex.txt"},
         [](Engine& engine) {
             engine.pack({{"square", 2}, "palette.txt", {"hex.txt"}});
         }},
        {{"instruction", "palette.txt", "pattern.txt", "--pitch", "5 mm"},
         [](Engine& engine) {
             Quilto::DocumentOptions options;
             options.palette = "palette.txt";
             options.patterns = {"pattern.txt"};
             options.pitch = "5 mm";
             engine.document(options, Quilto::DocumentKind::Latex,
                             []() -> ZARV::WriteStream& { throw std::logic_error("no output"); });
         }},
        {{"create", "hex", "3", "--reshape", "missing.txt"},
         [](Engine& engine) {
             engine.create({{"hex", 3}, '.', std::nullopt, "missing.txt"});
         }},
        {{"builtin", "palettes/none.txt"}, [](Engine& engine) { engine.builtin("palettes/none.txt"); }},
    };
    for (const Case& c : cases) {
        const QuiltoTest::RunResult result = runQuilto(c.arguments, directory);
        ASSERT_EQ(result.exitCode, 1) << c.arguments[1];
        warnings.clear();
        // The local name hides the fixture's method, hence this->engine().
        Engine engine = this->engine();
        try {
            c.call(engine);
            // Does not end the test, so the remaining cases still run.
            ADD_FAILURE() << c.arguments[1] << " was not refused";
        } catch (const std::logic_error& error) {
            // This handler has to stand before the general one. It catches the callbacks' "no
            // output" and any other logic_error, such as std::out_of_range, which would otherwise
            // be compared as if it were a refusal.
            ADD_FAILURE() << c.arguments[1] << ": " << error.what();
        } catch (...) {
            std::string err;
            for (const std::string& warning : warnings)
                err += warning + "\n";
            // The program prints its warnings first and the failure last, so the text is put
            // together in that order. std::current_exception() is the refusal just caught, and the
            // call has to stay inside the handler to get it.
            EXPECT_EQ(err + Quilto::failureText(std::current_exception()) + "\n", result.err) << c.arguments[1];
        }
    }
}

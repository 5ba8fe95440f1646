/*
 * Turns parsed command-line arguments into PictureOptions, has the engine make a bead pattern from
 * them and saves it. The constructor ties argument names to member parameters, whose values must
 * be filled before run() is called. run() first rules out an output that is also an input, then
 * calls options(), the engine and savePattern() in that order. A Failure on the way becomes a
 * message and exit code 1.
 */
#include "app/commands/PictureSubcommand.h"

namespace Quilto {

PictureSubcommand::PictureSubcommand() : QuiltoSubcommand(command, summary)
{
    // Each of these parameters was built with its first value only. The order of the pointers
    // added here is the order in which the values are expected: x, y, width, height for the crop.
    crop.values.insert(crop.values.end(), {&cropY, &cropWidth, &cropHeight});
    hsvWeights.values.insert(hsvWeights.values.end(), {&weightS, &weightV});
    transparentPosition.values.push_back(&positionY);
    // Positional arguments are matched in the order of registration, so swapping these calls would
    // change the command line.
    processor().addPositional(pictureParameter);
    processor().addPositional(paletteParameter);
    processor().addPositional(patternParameter);
    processor().addNamed("--crop", crop);
    processor().addNamed("--crop-transparent", cropTransparent);
    processor().addNamed("--hsv-weights", hsvWeights);
    processor().addNamed("--transparent-color", transparentColor.parameter);
    processor().addNamed("--transparent-threshold", transparentThresholdParameter);
    processor().addNamed("--transparent-position", transparentPosition);
    processor().addNamed("--transparent-alpha", transparentAlpha);
    processor().addNamed("--pegboard", pegboard.parameter);
    processor().addNamed("--boards", boards);
    processor().addNamed("--dithering", dithering);
    processor().addNamed("--sharp", sharp);
    processor().addNamed("--perceptual", perceptual);
    processor().addNamed("--only", only);
    processor().addNamed("--exclude", exclude);
    processor().addNamed("--finish", finish);
    processor().addNamed("--max-colors", maxColors);
    processor().addNamed("--clean", clean);
    processor().addNamed("--min-count", minCount);
}

namespace {

// "3x2": columns and rows of boards.
std::array<unsigned, 2> boardGrid(const std::string& text)
{
    const std::size_t times = text.find_first_of("xX");
    const auto number = [](const std::string& part) {
        // Five digits at most, 99999, keep the number within unsigned and std::stoul from
        // throwing. The digit test also refuses signs and spaces, which std::stoul would accept,
        // and a second x: "3x2x1" leaves "2x1".
        return !part.empty() && part.size() < 6 && part.find_first_not_of("0123456789") == std::string::npos;
    };
    // The test for npos must come first: times + 1 would wrap to 0, and "32" would pass as both
    // halves, giving 32 x 32.
    if (times == std::string::npos || !number(text.substr(0, times)) || !number(text.substr(times + 1)))
        throw Failure("--boards takes columns x rows of boards: --boards 3x2");
    return {unsigned(std::stoul(text.substr(0, times))), unsigned(std::stoul(text.substr(times + 1)))};
}

} // namespace

PictureOptions PictureSubcommand::options() const
{
    PictureOptions options;
    options.picture = picture.value;
    options.palette = palette.value;
    // Fields guarded by assigned keep their initial state when the argument is absent, so that the
    // member defaults are not taken for a choice of the user.
    if (crop.assigned)
        options.crop = PictureBox{cropX.value, cropY.value, cropWidth.value, cropHeight.value};
    options.cropTransparent = cropTransparent.assigned;
    if (hsvWeights.assigned)
        options.hsvWeights = std::array<float, 3>{weightH.value, weightS.value, weightV.value};
    options.perceptual = perceptual.assigned;
    if (transparentColor.parameter.assigned)
        options.transparentColor = transparentColor.toColor();
    // Copied without a guard: the member's default of 0.05 applies when the argument is absent.
    options.transparentThreshold = transparentThreshold.value;
    if (transparentPosition.assigned)
        options.transparentPosition = std::array<unsigned, 2>{positionX.value, positionY.value};
    options.transparentAlpha = transparentAlpha.assigned;
    if (pegboard.parameter.assigned)
        options.pegboard = pegboard.pegboard();
    options.dithering = dithering.assigned;
    options.sharp = sharp.assigned;
    if (only.assigned)
        options.only = onlyList.value;
    if (exclude.assigned)
        options.exclude = excludeList.value;
    if (boards.assigned)
        options.boards = boardGrid(boardsValue.value);
    if (finish.assigned)
        options.finish = finishList.value;
    if (maxColors.assigned)
        options.maxColors = maxColorsCount.value;
    options.clean = clean.assigned;
    if (minCount.assigned)
        options.minCount = minCountValue.value;
    return options;
}

std::int32_t PictureSubcommand::run()
{
    // Checked before the engine does any work; the message has been printed by then.
    if (overwritesInput(pattern.value, {picture.value, palette.value}))
        return 1;
    // options() is called inside the job because boardGrid() may throw a Failure, which only
    // refusing() turns into exit code 1. The output is not opened until the picture is done.
    return refusing([&] { return savePattern(pattern.value, engine().picture(options())) ? 0 : 1; });
}

} // namespace Quilto

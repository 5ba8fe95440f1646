/*
 * Declares the arguments of the picture subcommand as pairs of members: a value that receives what
 * was typed, and a Parameter built on it with a required flag and a help text. Plain switches have
 * a Parameter alone, and only its assigned state counts. Members are initialized in order of
 * declaration, so a value has to stay ahead of the Parameter that takes it. The constructor
 * registers the parameters, and options() later reads the values.
 */
#pragma once

#include "app/commands/ColorArgument.h"
#include "app/commands/PegboardArgument.h"
#include "app/commands/QuiltoSubcommand.h"

namespace Quilto {

class PictureSubcommand : public QuiltoSubcommand {
public:
    // Static, so that the constructor can hand it to the base class before any member of the
    // object exists.
    static constexpr const char* command = "picture";
    // The line of the program's help that lists it.
    static constexpr const char* summary = "Generate pattern from a picture and palette.";

    PictureSubcommand();
    // Returns 0 once the pattern is saved and 1 after a refusal.
    std::int32_t run() override;

private:
    // Valid only after the arguments are parsed. Throws Failure when the text of --boards is no
    // grid, so call it where that is caught.
    PictureOptions options() const;

    ZARV::ArgumentProcessor::DirectValue<std::string> picture{"picture"};
    ZARV::ArgumentProcessor::DirectValue<std::string> palette{"palette"};
    ZARV::ArgumentProcessor::DirectValue<std::string> pattern{"pattern"};
    ZARV::ArgumentProcessor::Parameter pictureParameter{picture, true, "picture file"};
    ZARV::ArgumentProcessor::Parameter paletteParameter{palette, true, "palette file"};
    ZARV::ArgumentProcessor::Parameter patternParameter{pattern, true, "pattern file"};
    // The parameter below takes x alone; the constructor appends the other three. The same holds
    // for the weights and the position further down.
    ZARV::ArgumentProcessor::SimpleValue<unsigned> cropX{"x"}, cropY{"y"}, cropWidth{"width"}, cropHeight{"height"};
    ZARV::ArgumentProcessor::Parameter crop{cropX, false, "image crop"};
    ZARV::ArgumentProcessor::Parameter cropTransparent{false, "crop transparent borders of image"};
    // Equal weights by default, though they reach the options only if --hsv-weights was given.
    ZARV::ArgumentProcessor::SimpleValue<float> weightH{"H", 1.0f}, weightS{"S", 1.0f}, weightV{"V", 1.0f};
    ZARV::ArgumentProcessor::Parameter hsvWeights{weightH, false, "color distance HSV weights"};
    ColorArgument transparentColor{0.0f, 0.0f, 0.0f, false};
    // Unlike the other optional values, this one goes into the options whether or not it was
    // typed, so changing the default changes ordinary runs.
    ZARV::ArgumentProcessor::SimpleValue<float> transparentThreshold{"", 0.05f};
    ZARV::ArgumentProcessor::Parameter transparentThresholdParameter{transparentThreshold, false,
                                                                     "threshold box side in the range 0.0-1.0"};
    ZARV::ArgumentProcessor::SimpleValue<unsigned> positionX{"x"}, positionY{"y"};
    ZARV::ArgumentProcessor::Parameter transparentPosition{positionX, false,
                                                           "position in image to pick transparent color"};
    ZARV::ArgumentProcessor::Parameter transparentAlpha{false, "transparent where alpha is below 128"};
    PegboardArgument pegboard{false, "--pegboard", true};
    ZARV::ArgumentProcessor::Parameter dithering{false, "dithering"};
    ZARV::ArgumentProcessor::Parameter sharp{false,
                                             "pegboard cells take the mean of the pixels they cover, pixel art "
                                             "keeps its pixels"};
    ZARV::ArgumentProcessor::Parameter perceptual{false, "color distance CIEDE2000 in CIELAB"};
    // Kept as typed: the lists are passed on whole, and nothing in this class splits or checks
    // them.
    ZARV::ArgumentProcessor::DirectValue<std::string> onlyList{"list"}, excludeList{"list"};
    ZARV::ArgumentProcessor::Parameter only{onlyList, false, "use only these beads: symbols or codes, comma-separated"};
    ZARV::ArgumentProcessor::Parameter exclude{excludeList, false, "leave out these beads: symbols or codes"};
    // Text rather than two numbers, since columns and rows come as one word such as 3x2, which
    // boardGrid() takes apart.
    ZARV::ArgumentProcessor::DirectValue<std::string> boardsValue{"CxR"};
    ZARV::ArgumentProcessor::Parameter boards{boardsValue, false,
                                              "C x R square boards of the palette's board size, for --pegboard"};
    ZARV::ArgumentProcessor::DirectValue<std::string> finishList{"list"};
    ZARV::ArgumentProcessor::Parameter finish{finishList, false,
                                              "use beads of these finishes, comma-separated, or all; a palette "
                                              "whose beads have finishes gives solid beads only"};
    ZARV::ArgumentProcessor::Parameter clean{false,
                                             "single beads without a neighbour of their colour take the "
                                             "colour of most of their neighbours"};
    // Has no explicit default, so read it only when minCount.assigned is set; maxColorsCount
    // follows the same rule.
    ZARV::ArgumentProcessor::SimpleValue<unsigned> minCountValue{"N"};
    ZARV::ArgumentProcessor::Parameter minCount{minCountValue, false,
                                                "colours used fewer than N times give way to the nearest kept"};
    ZARV::ArgumentProcessor::SimpleValue<unsigned> maxColorsCount{"N"};
    ZARV::ArgumentProcessor::Parameter maxColors{maxColorsCount, false,
                                                 "use at most N beads, those that suit the picture best"};
};

} // namespace Quilto

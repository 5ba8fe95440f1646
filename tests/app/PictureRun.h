#pragma once

// A fixture that runs picture in a fresh folder and reads the pattern back.
#include "tests/app/PictureFiles.h"
#include "tests/support/PhotoLikePictures.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace QuiltoTest {

class PictureRun : public ::testing::Test {
protected:
    void SetUp() override { directory = makeTempDirectory(); }

    std::string path(const std::string& name) const { return directory + "/" + name; }

    // Writes picture as in.ppm and makes out.txt from it.
    RunResult run(const std::string& picture, const std::string& palette, std::vector<std::string> options)
    {
        writeFile(path("in.ppm"), picture);
        std::remove(path("out.txt").c_str());
        std::vector<std::string> arguments = {"picture", path("in.ppm"), palette, path("out.txt")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return runQuilto(arguments);
    }

    // The written pattern's cells, row after row, after the type line; "" when none was written.
    std::string cells() const
    {
        std::ifstream file(path("out.txt"));
        std::string all, line;
        std::getline(file, line);
        while (std::getline(file, line))
            all += line;
        return all;
    }

    std::string directory;
};

inline Rows rowsOf(const PhotoLikePicture& picture)
{
    Rows rows(picture.height);
    for (unsigned y = 0; y < picture.height; ++y)
        rows[y].assign(picture.rgb.begin() + y * picture.width * 3, picture.rgb.begin() + (y + 1) * picture.width * 3);
    return rows;
}

} // namespace QuiltoTest

// The picture options as a command line gives them back: what
// pictureOptionArguments writes (for a page that shows the command line of
// what it made) reads back as the same options, and the defaults write
// nothing.

#include <gtest/gtest.h>

#include "pictureOptions.h"

namespace {

bool same(const PictureOptions& a, const PictureOptions& b)
{
    return a.cropX == b.cropX && a.cropY == b.cropY && a.cropWidth == b.cropWidth && a.cropHeight == b.cropHeight &&
           a.rotate == b.rotate && a.flip == b.flip && a.background == b.background && a.brightness == b.brightness &&
           a.contrast == b.contrast && a.gamma == b.gamma;
}

}  // namespace

TEST(PictureOptions, ArgumentsReadBackAsTheSameOptions)
{
    EXPECT_TRUE(pictureOptionArguments(PictureOptions{}).empty());
    PictureOptions every;
    every.cropX = 8, every.cropY = 0, every.cropWidth = 48, every.cropHeight = 40;
    every.rotate = 270;
    every.flip = Flip::vertical;
    every.background = Background::white;
    every.brightness = -35, every.contrast = 100;
    every.gamma = 2.2;
    PictureOptions light;
    light.gamma = 0.2 + 1.0 / 3.0;  // no short decimal
    light.brightness = 100;
    PictureOptions turned;
    turned.rotate = 90;
    turned.flip = Flip::horizontal;
    for (const PictureOptions& options : {every, light, turned}) {
        std::vector<std::string> arguments = pictureOptionArguments(options);
        SCOPED_TRACE(::testing::PrintToString(arguments));
        ASSERT_EQ(arguments.size() % 2, 0u);
        PictureOptions read;
        for (std::size_t i = 0; i < arguments.size(); i += 2) {
            std::string problem;
            ASSERT_TRUE(isPictureOption(arguments[i], allPictureOptions));
            ASSERT_TRUE(readPictureOption(arguments[i], true, arguments[i + 1], read, problem)) << problem;
        }
        EXPECT_TRUE(same(read, options));
    }
}

TEST(PictureOptions, EachProgramTakesItsGroups)
{
    EXPECT_TRUE(isPictureOption("--crop", cropOption));
    EXPECT_FALSE(isPictureOption("--crop", turnOptions | lightOptions));
    EXPECT_TRUE(isPictureOption("--gamma", lightOptions));
    EXPECT_FALSE(isPictureOption("--fit", allPictureOptions));
    // The help and the synopsis name exactly the options of the groups.
    std::string help = pictureOptionsHelp(turnOptions | backgroundOption, 16);
    std::string synopsis = pictureOptionsSynopsis(turnOptions | backgroundOption, "  ");
    for (const char* name : {"--rotate", "--flip", "--background"}) {
        EXPECT_NE(help.find(name), std::string::npos) << name;
        EXPECT_NE(synopsis.find(name), std::string::npos) << name;
    }
    for (const char* name : {"--crop", "--brightness", "--contrast", "--gamma"}) {
        EXPECT_EQ(help.find(name), std::string::npos) << name;
        EXPECT_EQ(synopsis.find(name), std::string::npos) << name;
    }
}

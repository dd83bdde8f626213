// What the tests of the test games share: a built game's program, the
// screen a picture function draws, and a skip when a game was not built.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gameRun.h"

inline std::vector<unsigned char> flashOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<unsigned char> flash;
    std::string problem;
    EXPECT_TRUE(readProgram(text.str(), flash, problem)) << path << ": " << problem;
    return flash;
}

inline std::vector<unsigned char> gameFlash(const std::string& name) { return flashOf(std::string(KIV_TEST_GAMES) + "/" + name); }

template <class Pixel>
Screen drawn(Pixel pixel)
{
    Screen screen{};
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) screen[static_cast<std::size_t>(y * screenWidth + x)] = pixel(x, y) ? 1 : 0;
    return screen;
}

#define NEED_GAME(name)                                                                                  \
    if (!std::ifstream(std::string(KIV_TEST_GAMES) + "/" + name)) {                                      \
        GTEST_SKIP() << name << " was not built (Debian: gcc-avr, avr-libc, arduino-core-avr, arduino-mk)"; \
    }

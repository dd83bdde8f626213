// A screen test: a screen the run showed against the one expected, a 128x64
// PNG of two tones as hexrun writes them (the lighter tone lit; a picture of
// one tone is blank when that tone is the darker half of grey, all lit
// otherwise). It passes when every pixel is the same; when it does not, the
// pixels that differ are counted and drawn: the screen expected, the one
// shown, and the one shown again with the pixels that differ in red.
#pragma once

#include <string>

#include "displayController.h"
#include "image.h"

// A screen from a PNG: empty `problem` when it is one; `tones` says how many
// tones it had (1 or 2).
Screen readScreenPicture(const std::string& path, int& tones, std::string& problem);

// An expected screen as given on the command line: S:SCREEN.png for the
// screen after S seconds of the device's time (`timed`), or SCREEN.png
// alone for the screen the run ends with. A name whose part before its
// first ':' is no time (C:\shots\title.png) is a name.
struct ScreenExpectation {
    bool timed = false;
    double seconds = 0;
    std::string picture;
    Screen screen{};
};
bool readExpectation(const std::string& text, ScreenExpectation& expectation, std::string& problem);

// How many pixels differ between two screens.
long differingPixels(const Screen& expected, const Screen& shown);

// The picture of the difference, 3 x 128 + 2 x 4 by 64: the screen
// expected, the one shown, and the one shown with the pixels that differ
// red, side by side on grey (lit pixels white, the others black).
Image differencePicture(const Screen& expected, const Screen& shown);

/*
 * Reads an expected screen from a picture file and compares it with one the run showed. A
 * command-line text is split into an optional time and a file name; the picture is decoded, each
 * pixel weighed to one brightness, and the two tones found become lit and dark. The resulting
 * Screen then goes to the pixel count and to the drawing of the difference, which both treat any
 * nonzero pixel as lit.
 */
#include "screenTest.h"

#include <stb_image.h>

#include <algorithm>
#include <vector>

#include "imageFile.h"
#include "inputScript.h"
#include "platform.h"

// `problem` is written only on failure and never cleared, so it must be empty on entry:
// readExpectation() takes an empty one afterwards as success.
Screen readScreenPicture(const std::string& path, int& tones, std::string& problem)
{
    Screen screen{};
    tones = 0;
    // Opened once just to tell a file that cannot be read from one that is no picture.
    std::FILE* probe = openFile(path.c_str(), "rb");
    if (probe == nullptr) {
        problem = "cannot be read";
        return screen;
    }
    std::fclose(probe);
    ImageFile file;
    if (!openImage(path.c_str(), file)) {
        problem = "not a picture the decoder reads";
        return screen;
    }
    if (file.width != screenWidth || file.height != screenHeight) {
        problem = std::to_string(file.width) + "x" + std::to_string(file.height) + ", not a screen of 128x64";
        closeImage(file);
        return screen;
    }
    unsigned char* rgba = decodeImage(file);
    if (rgba == nullptr) {
        problem = "broken picture data";
        return screen;
    }
    // Its colours, each as it shows laid over black; the lighter is lit.
    std::vector<unsigned long> found;
    std::vector<unsigned long> toneOf(screen.size());
    for (std::size_t i = 0; i < screen.size(); ++i) {
        const unsigned char* p = rgba + 4 * i;
        // The weights add up to 1000, so opaque white gives 1000 * 255 * 255 = 65025000, and a
        // fully transparent pixel gives 0, as black does. Whole numbers keep equal colours exactly
        // equal.
        const unsigned long tone = (299ul * p[0] + 587ul * p[1] + 114ul * p[2]) * p[3];
        toneOf[i] = tone;
        // A third tone is enough to refuse the picture, so the list stops growing there and the
        // search stays short.
        if (found.size() <= 2 && std::find(found.begin(), found.end(), tone) == found.end()) found.push_back(tone);
    }
    stbi_image_free(rgba);
    if (found.size() > 2) {
        problem = "more than two tones; give a screen as hexrun writes it, lit pixels the lighter";
        return screen;
    }
    tones = static_cast<int>(found.size());
    const unsigned long brightest = 1000ul * 255 * 255;
    // A lone tone is lit when above half of white: opaque grey 128 gives 32640000, doubled
    // 65280000, and is lit; grey 127 doubles to 64770000 and is not. brightest + 1 is a value no
    // pixel can have, so every pixel stays dark.
    const unsigned long lit = tones == 2 ? std::max(found[0], found[1]) : found[0] * 2 > brightest ? found[0] : brightest + 1;
    for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = toneOf[i] == lit ? 1 : 0;
    return screen;
}

bool readExpectation(const std::string& text, ScreenExpectation& expectation, std::string& problem)
{
    expectation = ScreenExpectation{};
    const std::size_t colon = text.find(':');
    double seconds = 0;
    // "12:title.png" gives 12 seconds and title.png. When the part before the colon is no time,
    // the whole text, colon included, stays the name.
    if (colon != std::string::npos && readSeconds(text.substr(0, colon), seconds)) {
        expectation.timed = true;
        expectation.seconds = seconds;
        expectation.picture = text.substr(colon + 1);
    } else {
        expectation.picture = text;
    }
    if (expectation.picture.empty()) {
        problem = "give SCREEN.png or S:SCREEN.png, S in seconds";
        return false;
    }
    int tones = 0;
    expectation.screen = readScreenPicture(expectation.picture, tones, problem);
    if (!problem.empty()) problem = expectation.picture + ": " + problem;
    return problem.empty();
}

long differingPixels(const Screen& expected, const Screen& shown)
{
    long count = 0;
    // Each comparison adds 0 or 1.
    for (std::size_t i = 0; i < expected.size(); ++i) count += (expected[i] != 0) != (shown[i] != 0);
    return count;
}

Image differencePicture(const Screen& expected, const Screen& shown)
{
    constexpr int gap = 4;
    const Color lit{255, 255, 255}, dark{0, 0, 0}, differs{255, 0, 0};
    Image picture(3 * screenWidth + 2 * gap, screenHeight, Color{128, 128, 128});
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * screenWidth + x);
            const bool was = expected[i] != 0, is = shown[i] != 0;
            picture.fill(x, y, 1, 1, was ? lit : dark);
            picture.fill(screenWidth + gap + x, y, 1, 1, is ? lit : dark);
            // The third panel starts at x = 2 * (128 + 4) = 264. Red hides whether a differing
            // pixel was lit or dark; the first two panels show that.
            picture.fill(2 * (screenWidth + gap) + x, y, 1, 1, was != is ? differs : is ? lit : dark);
        }
    return picture;
}

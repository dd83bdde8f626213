// Recordings of a run: the screens as a GIF (read back with giflib's own
// decoder: each frame's rectangle, delay and pixels), the speaker as a WAV
// (its samples; the test games' tone is measured in hexrun's file, in the
// end-to-end tests).

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gameFiles.h"
#include "gifRecording.h"
#include "wavRecording.h"

namespace {

constexpr std::uint64_t hz = SimulatedDevice::clockHz;

// A GIF's frames as giflib reads them: each one's rectangle, its delay and
// the whole canvas after it is drawn.
struct GifFrame {
    int left, top, width, height, delay;
    std::vector<unsigned char> canvas;
};

struct ReadGif {
    int width = 0, height = 0;
    std::vector<GifFrame> frames;
};

ReadGif readGif(const std::vector<unsigned char>& bytes)
{
    struct Source {
        const std::vector<unsigned char>& bytes;
        std::size_t at;
    } source{bytes, 0};
    auto read = [](GifFileType* gif, GifByteType* into, int length) {
        auto* from = static_cast<Source*>(gif->UserData);
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(length), from->bytes.size() - from->at));
        std::memcpy(into, from->bytes.data() + from->at, static_cast<std::size_t>(n));
        from->at += static_cast<std::size_t>(n);
        return n;
    };
    ReadGif result;
    int error = 0;
    GifFileType* gif = DGifOpen(&source, read, &error);
    EXPECT_NE(gif, nullptr);
    if (gif == nullptr) return result;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    std::vector<unsigned char> canvas(static_cast<std::size_t>(gif->SWidth * gif->SHeight), 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        GraphicsControlBlock control{};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x)
                canvas[static_cast<std::size_t>((d.Top + y) * gif->SWidth + d.Left + x)] = image.RasterBits[y * d.Width + x];
        result.frames.push_back({d.Left, d.Top, d.Width, d.Height, control.DelayTime, canvas});
    }
    DGifCloseFile(gif, &error);
    return result;
}

// A screen at `scale`, as the GIF's canvas holds it (1 lit).
std::vector<unsigned char> scaled(const Screen& screen, int scale)
{
    std::vector<unsigned char> canvas(static_cast<std::size_t>(screen.size()) * scale * scale);
    for (int y = 0; y < screenHeight * scale; ++y)
        for (int x = 0; x < screenWidth * scale; ++x)
            canvas[static_cast<std::size_t>(y * screenWidth * scale + x)] = screen[static_cast<std::size_t>(y / scale * screenWidth + x / scale)];
    return canvas;
}

Screen withPixels(Screen screen, std::initializer_list<std::pair<int, int>> lit)
{
    for (auto [x, y] : lit) screen[static_cast<std::size_t>(y * screenWidth + x)] = 1;
    return screen;
}

Frame frameAt(double seconds, const Screen& screen)
{
    Frame frame;
    frame.cycle = static_cast<std::uint64_t>(std::llround(seconds * hz));
    frame.screen = screen;
    return frame;
}

}  // namespace

// Each screen held as long as the device showed it, from the device's
// clock: one sent again goes into the one before, one shown under 2
// hundredths gives way to the next, the last is held to the end.
TEST(GifRecording, HoldsEachScreenAsLongAsItWasShown)
{
    const Screen a = withPixels(Screen{}, {{0, 0}});
    const Screen b = withPixels(a, {{5, 6}});
    const Screen c = withPixels(b, {{64, 32}});
    const Screen d = withPixels(b, {{100, 60}, {90, 50}});
    GifRecording gif;
    for (const Frame& frame : {frameAt(0.10, a), frameAt(0.20, b), frameAt(0.30, b), frameAt(0.305, c), frameAt(0.31, d)}) gif.add(frame);
    const ReadGif read = readGif(gif.finish(static_cast<std::uint64_t>(0.5 * hz)));
    EXPECT_EQ(read.width, 128);
    EXPECT_EQ(read.height, 64);
    ASSERT_EQ(read.frames.size(), 3u);
    struct Expected {
        int left, top, width, height, delay;
        Screen screen;
    } expected[] = {{0, 0, 128, 64, 10, a}, {5, 6, 1, 1, 11, b}, {90, 50, 11, 11, 19, d}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const GifFrame& frame = read.frames[i];
        EXPECT_EQ(frame.left, expected[i].left);
        EXPECT_EQ(frame.top, expected[i].top);
        EXPECT_EQ(frame.width, expected[i].width);
        EXPECT_EQ(frame.height, expected[i].height);
        EXPECT_EQ(frame.delay, expected[i].delay);
        EXPECT_EQ(frame.canvas, scaled(expected[i].screen, 1));
    }
    EXPECT_EQ(gif.frames(), 3u);
}

TEST(GifRecording, ScalesChangedAreasAndHoldsPastTheLongestDelay)
{
    const Screen a = withPixels(Screen{}, {{3, 4}});
    const Screen b = withPixels(a, {{127, 63}});
    GifRecording gif(3);
    gif.add(frameAt(0, a));
    gif.add(frameAt(1, b));
    // 700 s: more than a GIF's longest delay, 655.35 s.
    const ReadGif read = readGif(gif.finish(701 * hz));
    EXPECT_EQ(read.width, 384);
    EXPECT_EQ(read.height, 192);
    ASSERT_EQ(read.frames.size(), 3u);
    EXPECT_EQ(read.frames[0].delay, 100);
    EXPECT_EQ(read.frames[0].canvas, scaled(a, 3));
    EXPECT_EQ(read.frames[1].left, 381);
    EXPECT_EQ(read.frames[1].top, 189);
    EXPECT_EQ(read.frames[1].width, 3);
    EXPECT_EQ(read.frames[1].height, 3);
    EXPECT_EQ(read.frames[1].delay + read.frames[2].delay, 70000);
    EXPECT_EQ(read.frames[2].canvas, scaled(b, 3));

    // No screen sent at all: the blank screen for the whole run.
    GifRecording none;
    const ReadGif blank = readGif(none.finish(2 * hz));
    ASSERT_EQ(blank.frames.size(), 1u);
    EXPECT_EQ(blank.frames[0].delay, 200);
    EXPECT_EQ(blank.frames[0].canvas, scaled(Screen{}, 1));
}

// The animation game's GIF: its frames are its screens, small ones.
TEST(GifRecording, RecordsAGamesAnimationSmall)
{
    NEED_GAME("animationGame.hex");
    GifRecording gif;
    RunPlan plan;
    plan.seconds = 2;
    plan.keepFrames = true;
    plan.onFrame = [&gif](const Frame& frame) { gif.add(frame); };
    const RunOutcome outcome = runGame(gameFlash("animationGame.hex"), plan);
    ASSERT_EQ(outcome.crash, "");
    const std::vector<unsigned char> bytes = gif.finish(outcome.endCycle);
    const ReadGif read = readGif(bytes);
    ASSERT_GE(read.frames.size(), 55u);
    // The last frame is the last screen sent, and each frame after the
    // first covers only the square's move and the dots that changed.
    EXPECT_EQ(read.frames.back().canvas, scaled(outcome.frames.back().screen, 1));
    for (std::size_t i = 2; i < read.frames.size(); ++i) EXPECT_LE(read.frames[i].width * read.frames[i].height, 128 * 40) << i;
    EXPECT_LT(bytes.size(), 60 * 200u);
}

// A level held is half the full scale; a tone far above what 44.1 kHz
// can carry is filtered out, not folded down into the audible band.
TEST(WavRecording, KeepsHeldLevelsAndFiltersOutWhatIsTooHigh)
{
    WavRecording held;
    held.level(0, 1);
    held.level(hz / 2, -1);
    held.level(hz, 0);
    held.finish(2 * hz);
    const std::vector<std::int16_t>& s = held.samples();
    ASSERT_EQ(s.size(), 88200u);
    for (std::size_t i : {100u, 20000u, 22000u}) EXPECT_EQ(s[i], 16384) << i;
    for (std::size_t i : {22100u, 40000u, 44000u}) EXPECT_EQ(s[i], -16384) << i;
    for (std::size_t i = 44150; i < s.size(); ++i) ASSERT_EQ(s[i], 0) << i;

    // 30 kHz, from a timer toggling the pins every 266 or 267 cycles.
    WavRecording high;
    for (std::uint64_t k = 0; k * hz / 60000 < hz / 10; ++k) high.level(k * hz / 60000, k % 2 ? -1 : 1);
    high.finish(hz / 10);
    double power = 0;
    for (std::int16_t sample : high.samples()) power += static_cast<double>(sample) * sample;
    const double rms = std::sqrt(power / static_cast<double>(high.samples().size()));
    EXPECT_LT(rms, 16384 * 0.02);
}

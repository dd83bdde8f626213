// The screens a game sends, recorded as an animated GIF (written with
// giflib), from the first screen sent to the end of the run.
//
// Each screen is held for as long as the device showed it, in the GIF's
// hundredths of a second, counted from the device's clock so that rounding
// never adds up: a screen sent at T is shown from T rounded to the
// hundredth. A screen sent the same as the one before goes into it (it
// is held longer). A screen that would be shown for less than 2 hundredths
// (which GIF viewers hold for a tenth) gives way to the one that follows,
// shown from its time. Each screen after the first is only the rectangle
// where it differs from the one before, drawn over it; lit pixels white, the
// others black, each pixel `scale` x `scale`. The GIF loops.
#pragma once

#include <cstdint>
#include <vector>

#include "simulatedDevice.h"

class GifRecording {
public:
    static constexpr int largestScale = 8;

    explicit GifRecording(int scale = 1);
    ~GifRecording();
    GifRecording(const GifRecording&) = delete;
    GifRecording& operator=(const GifRecording&) = delete;

    // A screen the game sent.
    void add(const Frame& frame);
    // Ends the recording at the device's time `cycle`, the last screen held
    // until then (a blank screen for the whole run when none was sent): the
    // GIF file's bytes, none when giflib failed.
    std::vector<unsigned char> finish(std::uint64_t cycle);

    // The GIF's frames written so far.
    std::size_t frames() const { return frames_; }

private:
    void write(const Screen& screen, long hundredths);

    struct Gif;
    int scale_;
    Gif* gif_ = nullptr;
    bool started_ = false, failed_ = false;
    Screen pending_{}, written_{};
    long pendingFrom_ = 0;  // hundredths of a second
    std::size_t frames_ = 0;
    std::vector<unsigned char> bytes_;
};

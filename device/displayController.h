// The device's display controller: 128x64 pixels in 8 pages of 128 column
// bytes (bit 0 on top), fed over SPI one byte at a time, a command or its
// argument while data/command is low, RAM data while it is high.
//
// It keeps what the panel shows apart from what its RAM holds: the panel is
// mounted so that a segment remap (0xA1) and a reversed COM scan (0xC8),
// what every game sends, show RAM column 0 at the left and page 0 at the
// top. The other settings flip, shift, invert or blank the picture as the
// controller does. Contrast is not modelled (at its lowest the panel still
// shows its picture), nor are scrolling and fading, which the controller
// runs on its own clock (games draw their own); their commands are taken
// with their arguments, so that what follows them is read right.
#pragma once

#include <array>
#include <cstdint>

constexpr int screenWidth = 128, screenHeight = 64;

// What the panel shows: one byte a pixel, 1 lit, rows top to bottom.
using Screen = std::array<std::uint8_t, screenWidth * screenHeight>;

class DisplayController {
public:
    // As at power-on.
    DisplayController() { reset(); }

    // The reset pin pulled low: every setting back to its power-on value
    // (the RAM keeps what it held).
    void reset();
    // As the card's loader leaves the controller when it starts a game: set
    // up as games set it up (display and charge pump on, remapped, COM scan
    // reversed, horizontal addressing over the whole RAM from its start),
    // the RAM blank. A game that draws without setting the display up
    // shows its pictures, as on the device.
    void asTheLoaderLeavesIt();

    // A byte from the SPI bus. True when a data byte filled the last place
    // of the addressing window, so that the next one starts it again: a
    // whole screen (or the window a game updates) has been sent.
    bool receive(std::uint8_t byte, bool data);

    Screen shown() const;
    // Whether the panel shows anything at all: display on and charge pump on.
    bool lit() const { return displayOn_ && chargePump_; }

    const std::array<std::uint8_t, 1024>& ram() const { return ram_; }

private:
    void command(std::uint8_t byte);
    void runCommand();
    bool writeData(std::uint8_t byte);

    std::array<std::uint8_t, 1024> ram_{};
    std::uint8_t pending_[8]{};
    int pendingCount_ = 0, argumentsNeeded_ = 0;

    int mode_ = 2;  // 0 horizontal, 1 vertical, 2 page addressing
    int column_ = 0, page_ = 0, pageModeStart_ = 0;
    int columnStart_ = 0, columnEnd_ = 127, pageStart_ = 0, pageEnd_ = 7;
    bool segmentRemap_ = false, comReversed_ = false, inverse_ = false, allOn_ = false;
    bool displayOn_ = false, chargePump_ = false;
    int startLine_ = 0, offset_ = 0, multiplex_ = 63, comPins_ = 0x12;
};

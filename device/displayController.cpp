#include "displayController.h"

namespace {

// How many argument bytes follow each command that takes any.
int argumentsOf(std::uint8_t command)
{
    switch (command) {
    case 0x81:  // contrast
    case 0x23:  // fade out or blink
    case 0xD6:  // zoom
    case 0x8D:  // charge pump
    case 0x20:  // addressing mode
    case 0xA8:  // multiplex ratio
    case 0xAD:  // internal current reference
    case 0xD3:  // display offset
    case 0xD5:  // clock
    case 0xD8:  // colour and power saving
    case 0xD9:  // pre-charge
    case 0xDA:  // COM pins
    case 0xDB:  // VCOMH
        return 1;
    case 0x21:  // column window
    case 0x22:  // page window
    case 0xA3:  // vertical scroll area
        return 2;
    case 0x29:  // vertical and horizontal scroll
    case 0x2A:
        return 5;
    case 0x26:  // horizontal scroll
    case 0x27:
        return 6;
    default:
        return 0;
    }
}

}  // namespace

void DisplayController::reset()
{
    pendingCount_ = argumentsNeeded_ = 0;
    mode_ = 2;
    column_ = page_ = pageModeStart_ = 0;
    columnStart_ = 0;
    columnEnd_ = 127;
    pageStart_ = 0;
    pageEnd_ = 7;
    segmentRemap_ = comReversed_ = inverse_ = allOn_ = false;
    displayOn_ = chargePump_ = false;
    startLine_ = offset_ = 0;
    multiplex_ = 63;
    comPins_ = 0x12;
}

void DisplayController::asTheLoaderLeavesIt()
{
    reset();
    ram_.fill(0);
    displayOn_ = chargePump_ = true;
    segmentRemap_ = comReversed_ = true;
    mode_ = 0;
}

bool DisplayController::receive(std::uint8_t byte, bool data)
{
    if (data) return writeData(byte);
    command(byte);
    return false;
}

void DisplayController::command(std::uint8_t byte)
{
    pending_[pendingCount_++] = byte;
    if (pendingCount_ == 1) argumentsNeeded_ = argumentsOf(byte);
    if (pendingCount_ > argumentsNeeded_) {
        runCommand();
        pendingCount_ = 0;
    }
}

void DisplayController::runCommand()
{
    const std::uint8_t c = pending_[0];
    if (c <= 0x0F) {
        column_ = pageModeStart_ = (pageModeStart_ & 0xF0) | c;
    } else if (c <= 0x1F) {
        column_ = pageModeStart_ = ((c & 0x07) << 4) | (pageModeStart_ & 0x0F);
    } else if (c >= 0x40 && c <= 0x7F) {
        startLine_ = c & 63;
    } else if (c >= 0xB0 && c <= 0xB7) {
        page_ = c & 7;
    } else {
        switch (c) {
        case 0x20:
            mode_ = pending_[1] & 3;
            if (mode_ == 3) mode_ = 2;  // invalid: the controller stays in page addressing
            break;
        case 0x21:
            columnStart_ = pending_[1] & 127;
            columnEnd_ = pending_[2] & 127;
            column_ = columnStart_;
            break;
        case 0x22:
            pageStart_ = pending_[1] & 7;
            pageEnd_ = pending_[2] & 7;
            page_ = pageStart_;
            break;
        case 0x8D: chargePump_ = (pending_[1] & 0x04) != 0; break;
        case 0xA0: segmentRemap_ = false; break;
        case 0xA1: segmentRemap_ = true; break;
        case 0xA4: allOn_ = false; break;
        case 0xA5: allOn_ = true; break;
        case 0xA6: inverse_ = false; break;
        case 0xA7: inverse_ = true; break;
        case 0xA8:
            if ((pending_[1] & 63) >= 15) multiplex_ = pending_[1] & 63;
            break;
        case 0xAE: displayOn_ = false; break;
        case 0xAF: displayOn_ = true; break;
        case 0xC0: comReversed_ = false; break;
        case 0xC8: comReversed_ = true; break;
        case 0xD3: offset_ = pending_[1] & 63; break;
        case 0xDA: comPins_ = pending_[1] & 0x30; break;
        default: break;  // timing, power and scrolling: nothing the picture shows
        }
    }
}

bool DisplayController::writeData(std::uint8_t byte)
{
    ram_[static_cast<std::size_t>(page_ * 128 + column_)] = byte;
    bool wrapped = false;
    switch (mode_) {
    case 0:  // horizontal: along the page, then the next page
        if (column_ >= columnEnd_) {
            column_ = columnStart_;
            if (page_ >= pageEnd_) {
                page_ = pageStart_;
                wrapped = true;
            } else {
                ++page_;
            }
        } else {
            ++column_;
        }
        break;
    case 1:  // vertical: down the column, then the next column
        if (page_ >= pageEnd_) {
            page_ = pageStart_;
            if (column_ >= columnEnd_) {
                column_ = columnStart_;
                wrapped = true;
            } else {
                ++column_;
            }
        } else {
            ++page_;
        }
        break;
    default:  // page: along the page only, back to the start column set for it
        if (column_ >= 127) {
            column_ = pageModeStart_;
            wrapped = page_ == 7;
        } else {
            ++column_;
        }
        break;
    }
    return wrapped;
}

Screen DisplayController::shown() const
{
    Screen screen{};
    if (!lit()) return screen;
    for (int y = 0; y < screenHeight; ++y) {
        // The COM line that drives this row, then the RAM row on that line.
        int line = comReversed_ ? y : screenHeight - 1 - y;
        if (line > multiplex_) continue;
        if ((comPins_ & 0x10) == 0) line = (line % 2 == 0) ? line / 2 : 32 + line / 2;
        if (comPins_ & 0x20) line ^= 32;
        const int row = (line + startLine_ + offset_) & 63;
        for (int x = 0; x < screenWidth; ++x) {
            const int column = segmentRemap_ ? x : screenWidth - 1 - x;
            int pixel = (ram_[static_cast<std::size_t>((row >> 3) * 128 + column)] >> (row & 7)) & 1;
            if (inverse_) pixel ^= 1;
            if (allOn_) pixel = 1;
            screen[static_cast<std::size_t>(y * screenWidth + x)] = static_cast<std::uint8_t>(pixel);
        }
    }
    return screen;
}

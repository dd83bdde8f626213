/*
 * Builds an animated GIF in memory out of timed screens. A new screen waits in pending_ until a
 * different one arrives or the recording ends, for only then is its delay known; write then
 * encodes it as the rectangle that differs from written_, the last screen encoded. giflib hands
 * its output to a callback that appends to bytes_, which finish closes and gives away. The first
 * giflib failure sets failed_, after which no more is encoded and finish returns no bytes.
 */
#include "gifRecording.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace {

long hundredths(std::uint64_t cycle)
{
    // Half a hundredth is added before dividing, so the time goes to the nearest one: at 16 MHz
    // cycle 79999 gives 0 and cycle 80000 gives 1.
    return static_cast<long>((cycle + SimulatedDevice::clockHz / 200) / (SimulatedDevice::clockHz / 100));
}

// Viewers hold a frame of a shorter delay for a tenth of a second.
constexpr long shortest = 2;
// The longest delay a frame can say.
constexpr long longest = 65535;

int written(GifFileType* gif, const GifByteType* data, int length)
{
    // UserData is the &bytes_ passed to EGifOpen. Returning less than `length` would tell giflib
    // that the write failed.
    auto* bytes = static_cast<std::vector<unsigned char>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
}

}  // namespace

// A null `file` inside an existing Gif means the recording is closed; add then ignores screens.
struct GifRecording::Gif {
    GifFileType* file = nullptr;
};

GifRecording::GifRecording(int scale) : scale_(std::clamp(scale, 1, largestScale)) {}

GifRecording::~GifRecording()
{
    // Closing still writes the GIF's end through the callback, so it must happen here, while
    // bytes_ exists.
    if (gif_ != nullptr && gif_->file != nullptr) EGifCloseFile(gif_->file, nullptr);
    delete gif_;
}

void GifRecording::add(const Frame& frame)
{
    if (failed_ || (gif_ != nullptr && gif_->file == nullptr)) return;
    const long at = hundredths(frame.cycle);
    if (!started_) {
        started_ = true;
        pending_ = frame.screen;
        pendingFrom_ = at;
        return;
    }
    if (frame.screen == pending_) return;
    // A screen held too briefly is replaced but its start is kept: one from 10 replaced at 11 is
    // never written, and its successor counts from 10, so no time is lost.
    if (at - pendingFrom_ >= shortest) {
        write(pending_, at - pendingFrom_);
        pendingFrom_ = at;
    }
    pending_ = frame.screen;
}

void GifRecording::write(const Screen& screen, long delay)
{
    if (failed_) return;
    GifFileType* file = gif_ != nullptr ? gif_->file : nullptr;
    const int width = screenWidth * scale_, height = screenHeight * scale_;
    if (file == nullptr) {
        int error = 0;
        file = EGifOpen(&bytes_, written, &error);
        if (file == nullptr) {
            failed_ = true;
            return;
        }
        // Stored before anything else can fail, so that the destructor closes the file.
        gif_ = new Gif{file};
        // Must come before the screen descriptor, as the header with the version is written along
        // with it.
        EGifSetGifVersion(file, true);
        GifColorType colours[2] = {{0, 0, 0}, {255, 255, 255}};
        ColorMapObject* map = GifMakeMapObject(2, colours);
        const bool begun = map != nullptr && EGifPutScreenDesc(file, width, height, 1, 0, map) == GIF_OK;
        GifFreeMapObject(map);
        // Shown over and over.
        static const GifByteType loop[] = {1, 0, 0};
        if (!begun || EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
            EGifPutExtensionBlock(file, 11, "NETSCAPE2.0") != GIF_OK || EGifPutExtensionBlock(file, 3, loop) != GIF_OK ||
            EGifPutExtensionTrailer(file) != GIF_OK) {
            failed_ = true;
            return;
        }
    }
    // The rectangle where it differs from the screen before (the whole of
    // the first); one pixel of an unchanged screen held past the longest
    // delay.
    int left = 0, top = 0, right = screenWidth - 1, bottom = screenHeight - 1;
    // The box starts inside out so that the first differing pixel sets all four sides; pixels
    // (3,5) and (10,7) give columns 3 to 10 and rows 5 to 7. It stays inside out when a dropped
    // short screen stood between two equal ones.
    if (frames_ > 0) {
        left = screenWidth;
        right = bottom = -1;
        top = screenHeight;
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * screenWidth + x);
                if (screen[i] == written_[i]) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        if (right < 0) left = right = top = bottom = 0;
    }
    for (long remaining = delay; remaining > 0 && !failed_;) {
        // A delay of 100000 becomes two frames, of 65535 and 34465.
        const long now = std::min(remaining, longest);
        remaining -= now;
        GraphicsControlBlock control{DISPOSE_DO_NOT, false, static_cast<int>(now), NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        const int w = (right - left + 1) * scale_, h = (bottom - top + 1) * scale_;
        if (EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK ||
            EGifPutImageDesc(file, left * scale_, top * scale_, w, h, false, nullptr) != GIF_OK) {
            failed_ = true;
            break;
        }
        std::vector<GifPixelType> line(static_cast<std::size_t>(w));
        for (int y = top; y <= bottom && !failed_; ++y) {
            // Each pixel fills scale_ places of the line: at scale 3 the third pixel of the box
            // takes places 6 to 8. The line is then put scale_ times.
            for (int x = left; x <= right; ++x)
                std::fill_n(line.begin() + (x - left) * scale_, scale_, screen[static_cast<std::size_t>(y * screenWidth + x)] ? 1 : 0);
            for (int row = 0; row < scale_ && !failed_; ++row)
                failed_ = EGifPutLine(file, line.data(), w) != GIF_OK;
        }
        ++frames_;
        // What is held past the longest delay is one unchanged pixel more.
        left = right = top = bottom = 0;
    }
    written_ = screen;
}

std::vector<unsigned char> GifRecording::finish(std::uint64_t cycle)
{
    if (failed_) return {};
    if (!started_) {  // no screen sent: the blank screen, the whole run
        pending_ = Screen{};
        pendingFrom_ = 0;
    }
    // At least one hundredth, since write encodes no frame for a delay of zero.
    write(pending_, std::max(1L, hundredths(cycle) - pendingFrom_));
    started_ = true;
    failed_ = failed_ || gif_ == nullptr;
    if (gif_ == nullptr || gif_->file == nullptr) return {};
    int error = 0;
    const bool closed = EGifCloseFile(gif_->file, &error) == GIF_OK;
    gif_->file = nullptr;
    if (failed_ || !closed) return {};
    // Taken only after the close, which adds the file's last bytes.
    return std::move(bytes_);
}

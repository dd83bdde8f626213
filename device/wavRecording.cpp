#include "wavRecording.h"

#include <algorithm>
#include <cmath>

#include "simulatedDevice.h"

namespace {

// The spans the level is averaged over: 4 a sample. At 16 MHz and
// 4 x 44100 a second a span is 40000 / 441 cycles; counted in 441ths of a
// cycle, every boundary is a whole number.
constexpr int perSample = 4;
constexpr std::uint64_t partsPerCycle = 441;
constexpr std::uint64_t partsPerSpan = SimulatedDevice::clockHz * partsPerCycle / (WavRecording::rate * perSample);
static_assert(SimulatedDevice::clockHz * partsPerCycle % (WavRecording::rate * perSample) == 0,
              "a span is a whole number of parts");

constexpr int tapCount = 63;  // odd: the filter's middle tap is the sample's own span
constexpr double cutoff = 18000;
constexpr double fullScale = 16384;

void put16(std::vector<unsigned char>& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value & 0xff));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
}

void put32(std::vector<unsigned char>& out, std::uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

}  // namespace

WavRecording::WavRecording()
{
    // A sinc cut at `cutoff`, in a Blackman window, scaled to pass a level
    // held unchanged.
    const double pi = 3.14159265358979323846;
    const double fc = cutoff / (rate * perSample);
    double total = 0;
    for (int i = 0; i < tapCount; ++i) {
        const double n = i - (tapCount - 1) / 2.0;
        const double sinc = n == 0 ? 2 * fc : std::sin(2 * pi * fc * n) / (pi * n);
        const double window = 0.42 - 0.5 * std::cos(2 * pi * i / (tapCount - 1)) + 0.08 * std::cos(4 * pi * i / (tapCount - 1));
        taps_.push_back(static_cast<float>(sinc * window));
        total += sinc * window;
    }
    for (float& tap : taps_) tap = static_cast<float>(tap / total);
    // Before the run the speaker is still: the filter starts on silence.
    spans_.assign((tapCount - 1) / 2, 0.0f);
}

void WavRecording::advance(std::uint64_t cycle)
{
    const std::uint64_t to = cycle * partsPerCycle;
    while (at_ < to) {
        const std::uint64_t spanEnd = (at_ / partsPerSpan + 1) * partsPerSpan;
        const std::uint64_t until = std::min(to, spanEnd);
        sum_ += static_cast<double>(level_) * static_cast<double>(until - at_);
        at_ = until;
        if (at_ == spanEnd) {
            push(static_cast<float>(sum_ / partsPerSpan));
            sum_ = 0;
            // Long stretches of one level: whole spans at a time, filtered
            // as they go so that they are never all kept.
            for (std::uint64_t whole = (to - at_) / partsPerSpan; whole > 0;) {
                const std::uint64_t now = std::min<std::uint64_t>(whole, 4096);
                push(static_cast<float>(level_));
                spans_.insert(spans_.end(), now - 1, static_cast<float>(level_));
                at_ += now * partsPerSpan;
                whole -= now;
                filter(false);
            }
        }
    }
    filter(false);
}

void WavRecording::push(float span)
{
    if (spans_.empty() || span != spans_.back()) steps_.push_back(spansFrom_ + spans_.size());
    spans_.push_back(span);
}

void WavRecording::level(std::uint64_t cycle, int level)
{
    advance(cycle);
    level_ = level;
}

// The samples whose spans are all in; with `all`, the rest too, the level
// held on past the end.
void WavRecording::filter(bool all)
{
    for (;;) {
        // Sample k is centred on span perSample * k. The spans are counted
        // from the silence of half the filter's length put before the run,
        // so its first tap is span perSample * k of that count (spans_ holds
        // them from spansFrom_ on).
        const std::uint64_t first = perSample * static_cast<std::uint64_t>(samples_.size());
        if (all ? samples_.size() >= wanted_ : first - spansFrom_ + tapCount > spans_.size()) break;
        // Where the level holds under the whole filter (silence, or between
        // a tone's edges), the sample is that level: no sum to make.
        while (!steps_.empty() && steps_.front() <= first) steps_.pop_front();
        double sum = 0;
        const std::size_t from = static_cast<std::size_t>(first - spansFrom_);
        if ((steps_.empty() || steps_.front() >= first + tapCount) && from < spans_.size()) {
            sum = spans_[from];
            if (from + tapCount > spans_.size() && spans_.back() != static_cast<float>(level_)) sum = filtered(from);
        } else {
            sum = filtered(from);
        }
        samples_.push_back(static_cast<std::int16_t>(std::clamp(std::lround(sum * fullScale), -32767L, 32767L)));
    }
    // Spans no sample needs any more.
    const std::uint64_t needed = perSample * static_cast<std::uint64_t>(samples_.size());
    if (needed > spansFrom_ + 4096) {
        const std::uint64_t drop = std::min<std::uint64_t>(needed - spansFrom_, spans_.size());
        spans_.erase(spans_.begin(), spans_.begin() + static_cast<std::ptrdiff_t>(drop));
        spansFrom_ += drop;
    }
}

// The filter's sum for the sample whose first tap is spans_[from], the
// level held on past the spans there are.
double WavRecording::filtered(std::size_t from) const
{
    double sum = 0;
    for (std::size_t t = 0; t < static_cast<std::size_t>(tapCount); ++t) {
        const std::size_t index = from + t;
        sum += taps_[t] * (index < spans_.size() ? spans_[index] : static_cast<float>(level_));
    }
    return sum;
}

std::vector<unsigned char> WavRecording::finish(std::uint64_t cycle)
{
    advance(cycle);
    wanted_ = cycle * rate / SimulatedDevice::clockHz;
    filter(true);
    samples_.resize(static_cast<std::size_t>(wanted_));
    std::vector<unsigned char> out;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(2 * samples_.size());
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // one channel
    put32(out, rate);
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, dataBytes);
    out.resize(44 + dataBytes);
    unsigned char* data = out.data() + 44;
    for (std::int16_t sample : samples_) {
        const auto bits = static_cast<std::uint16_t>(sample);
        *data++ = static_cast<unsigned char>(bits & 0xff);
        *data++ = static_cast<unsigned char>(bits >> 8);
    }
    return out;
}

// The speaker's sound recorded as a WAV file: 16-bit PCM, one channel,
// 44.1 kHz, from the start of the run to its end.
//
// The speaker is driven across its two pins (SimulatedDevice::onSpeaker):
// its level is +1, 0 or -1, the difference of PC6 and PC7, held between the
// changes the game makes at given cycles. That level, as sampled at the
// device's clock, is first averaged over each of 4 x 44100 spans a second
// (exactly: each span's share of every cycle), then low-pass filtered (a
// windowed sinc, cut at 18 kHz) and every fourth value kept. A level of +1
// held is half the full scale (16384), so that the filter's ripple on a
// square wave never clips.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

class WavRecording {
public:
    static constexpr long rate = 44100;

    WavRecording();
    // The speaker's level became `level` at the device's time `cycle`.
    void level(std::uint64_t cycle, int level);
    // Ends the recording at the device's time `cycle`: the WAV file's bytes.
    std::vector<unsigned char> finish(std::uint64_t cycle);
    // The samples so far (all of them after finish()).
    const std::vector<std::int16_t>& samples() const { return samples_; }

private:
    void advance(std::uint64_t cycle);
    void push(float span);
    void filter(bool all);
    double filtered(std::size_t from) const;

    std::vector<float> taps_;
    // The level's averages over the spans: spans_[0] is span `spansFrom_`.
    std::vector<float> spans_;
    std::uint64_t spansFrom_ = 0;
    // The spans (counted as spansFrom_ is) whose average differs from the
    // one before, not yet behind every sample's filter.
    std::deque<std::uint64_t> steps_;
    // Where the averaging stands: the span being filled, as 441ths of a
    // cycle (a span is 40000 of them), and its sum so far.
    std::uint64_t at_ = 0;
    double sum_ = 0;
    int level_ = 0;
    std::uint64_t wanted_ = 0;  // the samples the run's time makes, once finished
    std::vector<std::int16_t> samples_;
};

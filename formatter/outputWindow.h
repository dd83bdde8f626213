// The output window: the cursor into the destination and the room left in
// it, the terminating NUL's byte included. Every store of the formatter
// goes through here, so the cut rule lives in one place: a character is
// stored only while more than one byte of room is left, and a run is cut
// to room - 1 characters.
//
// A window works on its own copy of the caller's cursor and room and hands
// them back when it goes out of scope. Kept in registers, they cannot be
// mistaken by the compiler for the characters stored through them.
#pragma once

#include <cstdint>
#include <cstring>

class OutputWindow {
public:
    OutputWindow(char*& pinsertion, std::uint32_t& room)
        : pinsertionOut_(pinsertion), roomOut_(room), pinsertion_(pinsertion), room_(room)
    {
    }
    ~OutputWindow()
    {
        pinsertionOut_ = pinsertion_;
        roomOut_ = room_;
    }
    OutputWindow(const OutputWindow&) = delete;
    OutputWindow& operator=(const OutputWindow&) = delete;

    bool full() const { return room_ <= 1; }

    void put(char c)
    {
        if (room_ > 1) {
            *pinsertion_++ = c;
            --room_;
        }
    }

    // Runs of up to 16 characters, which padding, digits and the names of
    // a catalogue line are, are stored in place; longer ones by the
    // library's block operations, whose call costs more than a short loop.
    void fill(char c, std::int64_t count)
    {
        std::size_t n = clip(count);
        if (n > 16)
            std::memset(pinsertion_, c, n);
        else
            for (std::size_t i = 0; i < n; ++i) pinsertion_[i] = c;
        advance(n);
    }

    void copy(const char* text, std::int64_t count)
    {
        std::size_t n = clip(count);
        if (n > 16)
            std::memcpy(pinsertion_, text, n);
        else
            for (std::size_t i = 0; i < n; ++i) pinsertion_[i] = text[i];
        advance(n);
    }

    // Copies text up to its first NUL or `stop`, cut like any run, and
    // returns the length of that text. While eight more characters fit,
    // they are stored without looking at the room after each one.
    std::uint32_t copyUntil(const char* text, char stop)
    {
        char* out = pinsertion_;
        char* end = out + (room_ > 1 ? room_ - 1 : 0);
        const char* at = text;
        for (;;) {
            if (end - out >= 8) {
                int i = 0;
                for (char c; i < 8 && (c = at[i]) != '\0' && c != stop; ++i) out[i] = c;
                at += i;
                out += i;
                if (i < 8) break;
            } else {
                char c = *at;
                if (c == '\0' || c == stop) break;
                if (out != end) *out++ = c;
                ++at;
            }
        }
        advance(static_cast<std::size_t>(out - pinsertion_));
        return static_cast<std::uint32_t>(at - text);
    }

private:
    std::size_t clip(std::int64_t count) const
    {
        if (count <= 0 || room_ <= 1) return 0;
        std::uint32_t fits = room_ - 1;
        return count < fits ? static_cast<std::size_t>(count) : fits;
    }

    void advance(std::size_t n)
    {
        pinsertion_ += n;
        room_ -= static_cast<std::uint32_t>(n);
    }

    char*& pinsertionOut_;
    std::uint32_t& roomOut_;
    char* pinsertion_;
    std::uint32_t room_;
};


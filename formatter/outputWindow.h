// The output window: the cursor into the destination and the room left in
// it, the terminating NUL's byte included. Every store of the formatter
// goes through here, so the cut rule lives in one place: a character is
// stored only while more than one byte of room is left, and a run is cut
// to room - 1 characters.
#pragma once

#include <cstdint>
#include <cstring>

struct OutputWindow {
    char*& pinsertion;
    std::uint32_t& room;

    bool full() const { return room <= 1; }

    void put(char c)
    {
        if (room > 1) {
            *pinsertion++ = c;
            --room;
        }
    }

    void fill(char c, std::int64_t count)
    {
        std::size_t n = clip(count);
        if (n == 0) return;
        std::memset(pinsertion, c, n);
        advance(n);
    }

    void copy(const char* text, std::int64_t count)
    {
        std::size_t n = clip(count);
        if (n == 0) return;
        std::memcpy(pinsertion, text, n);
        advance(n);
    }

private:
    std::size_t clip(std::int64_t count) const
    {
        if (count <= 0 || room <= 1) return 0;
        std::uint32_t fits = room - 1;
        return count < fits ? static_cast<std::size_t>(count) : fits;
    }

    void advance(std::size_t n)
    {
        pinsertion += n;
        room -= static_cast<std::uint32_t>(n);
    }
};

// An RGB picture to draw the preview on, and its PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Color {
    std::uint8_t r, g, b;
};

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;

    Image() = default;
    Image(int w, int h, Color background);
    void fill(int x, int y, int w, int h, Color color);  // clipped to the image
    void paste(const Image& other, int x, int y);
    Color at(int x, int y) const;
};

// Stacks images top to bottom, `gap` pixels apart, on `background`.
Image stack(const std::vector<Image>& parts, int gap, Color background);

// Writes `image` as a PNG file, replacing an older file only when complete.
// A `software` text is stored in the file (a tEXt chunk "Software"), for
// madeBy to recognise the file by.
bool writePng(const Image& image, const std::string& path, const std::string& software = "");

// Whether the PNG file `path` says it was made by `software`.
bool madeBy(const std::string& path, const std::string& software);

// Writes `grey` (w x h bytes, one a pixel, rows top to bottom) as an 8-bit
// grey PNG, replacing an older file only when complete.
bool writeGreyPng(const unsigned char* grey, int w, int h, const std::string& path);

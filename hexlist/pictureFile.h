// A 64 x 64 picture as the display takes it: 8 pages of 64 page bytes,
// byte page * 64 + column, bit b the pixel in row page * 8 + b, set when
// the pixel's red component is above 128.
#pragma once

constexpr int pictureSide = 64;
constexpr int pictureBytes = pictureSide * pictureSide / 8;  // 512

// rgba: 64 x 64 pixels of 4 bytes, rows top to bottom.
void pageBytes(const unsigned char* rgba, unsigned char* out);

// Decodes the picture `pngName`, checks that it is 64 x 64 and writes its
// page bytes to the picture file `shotName`, reporting every failure on
// standard output. Always returns to the scan.
void convertPicture(const char* pngName, const char* shotName);

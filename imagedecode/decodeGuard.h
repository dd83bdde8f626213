// Inputs the image decoder must not be given.
//
// stb_image 2.27 (Debian's libstb-dev) builds a JPEG Huffman table from the
// code counts of a DHT segment without checking that they add up to at most
// 256, the size of the table; a file with larger counts makes it write past
// the table. And it grows its buffer for a PNG's image data to the length a
// chunk announces before reading it, so a file of a few hundred bytes can
// make it ask for gigabytes. Neither file is a valid image (no valid JPEG
// table holds more than 256 codes; no valid PNG chunk is longer than the
// rest of its file), so refusing them loses nothing.
#pragma once

#include <cstdio>

// False when the file, read from its current position, is a JPEG with a
// Huffman table of more than 256 codes, or a PNG with a chunk longer than
// what is left of the file. Leaves the position where it was.
bool decoderCanTake(std::FILE* file);

// Inputs the image decoder must not be given.
//
// stb_image 2.27 (Debian's libstb-dev) builds a JPEG Huffman table from the
// code counts of a DHT segment without checking that they add up to at most
// 256, the size of the table; a file with larger counts makes it write past
// the table, and it decodes a scan with a Huffman table that no segment
// defined, reading leftover memory as codes. And it grows its buffer for a PNG's image data to the length a
// chunk announces before reading it, so a file of a few hundred bytes can
// make it ask for gigabytes. And it reads the pixels of a PNM file with
// more than 8 bits a sample into a buffer sized for 8. The first two files
// are no valid images (no valid JPEG table holds more than 256 codes; no
// valid PNG chunk is longer than the rest of its file); a 16-bit PNM is
// valid, but no tool of ours needs one, so refusing all three loses nothing
// that works.
#pragma once

#include <cstddef>
#include <cstdio>

// False when the file, read from its current position, is a JPEG with a
// Huffman table of more than 256 codes or a scan that uses an undefined
// table, a PNG with a chunk longer than
// what is left of the file, or a binary PNM (P5, P6) whose largest sample
// value is above 255. Leaves the position where it was.
bool decoderCanTake(std::FILE* file);

// The same for a file held whole in memory (`size` bytes) where it is a PNG,
// the commonest picture: its chunks are walked in place. -1 where it is no
// PNG, for decoderCanTake to judge from the stream.
int pngDecoderCanTake(const unsigned char* bytes, std::size_t size);

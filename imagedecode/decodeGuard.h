// Inputs the image decoder must not be given.
//
// stb_image 2.27 (Debian's libstb-dev) builds a JPEG Huffman table from the
// code counts of a DHT segment without checking that they add up to at most
// 256, the size of the table; a file with larger counts makes it write past
// the table. Such a file is no valid JPEG, so refusing it loses nothing.
#pragma once

#include <cstdio>

// False when the file, read from its current position, is a JPEG with a
// Huffman table of more than 256 codes. Leaves the position where it was.
bool decoderCanTake(std::FILE* file);

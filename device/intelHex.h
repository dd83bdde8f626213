// Intel HEX, the text form a game's program comes in: records of
// ":LLAAAATT<data>CC", LL data bytes at address AAAA, type TT (00 data,
// 01 end of file, 02 and 04 an address's upper part, 03 and 05 a start
// address), CC the checksum that makes all the record's bytes add up to 0.
#pragma once

#include <string>
#include <vector>

struct HexCheck {
    bool valid = false;
    int line = 0;          // where it is not Intel HEX (counted from 1)
    std::string problem;   // what is wrong there
    long programBytes = 0; // the highest address its data reaches, plus one
};

// Checks the text of a .hex file record by record. Given an image, also
// puts its data there: the image is the memory from address 0 up to
// imageSize, unwritten bytes 0xFF (erased flash); data beyond it is only
// counted in programBytes.
HexCheck checkIntelHex(const std::string& text, std::vector<unsigned char>* image = nullptr, long imageSize = 0);

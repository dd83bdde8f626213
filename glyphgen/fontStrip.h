// The run of glyphgen: the font strip in, the header out.
#pragma once

// The widest strip accepted, in columns: a real font of 94 glyphs takes
// about 500, and this many decode to 32 MiB.
constexpr int maxStripWidth = 1 << 20;

// Loads and checks the strip `stripName`, cuts it into glyphs and writes
// the header `headerName`, reporting failures on standard output. Returns
// the exit status: 0 when the header was written, 1 otherwise. A header is
// opened only after the strip passed its checks, and replaces an older one
// only when complete.
int generateFontHeader(const char* stripName, const char* headerName);

// The text of kivfont.h: the table `font` of five column bytes for every
// character from space to '~', then fixed definitions and the table
// `fTbl`. Every line ends in CR LF on every platform.
#pragma once

#include <cstdio>

#include "glyphScan.h"

void writeHeaderOpening(std::FILE* header);
void writeGlyphLine(std::FILE* header, const GlyphRecord& glyph);
void writeHeaderClosing(std::FILE* header);

// Reading a font header as glyphgen writes it: the table `font`, one line
// of five column bytes per character from space on.
#pragma once

#include <string>

#include "displayFont.h"

// False, with the reason in `error`, when the text is not such a table.
bool parseFontHeader(const std::string& text, DisplayFont& font, std::string& error);

// Reading a sprites header as spritegen writes it: each sprite's #defines
// and its array, with its mask where it has one.
#pragma once

#include <string>
#include <vector>

#include "render.h"

// Whether the text looks like a sprites header (it has a NAME_FRAMES
// #define), rather than a font header.
bool isSpriteHeader(const std::string& text);

// False, with the reason in `error`, when an array does not hold what its
// #defines say.
bool parseSpriteHeader(const std::string& text, std::vector<SpriteImage>& sprites, std::string& error);

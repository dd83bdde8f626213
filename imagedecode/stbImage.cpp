// The one translation unit that compiles the stb_image decoder.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

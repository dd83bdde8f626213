// The one translation unit that compiles the stb_image_write encoder.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

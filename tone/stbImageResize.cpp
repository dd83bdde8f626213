// The one translation unit that compiles the stb_image_resize resampler.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

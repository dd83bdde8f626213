// Every frame of an animated GIF as the file composes it: each drawn over
// the canvas as the frame before left it, disposed of as that frame says.
#pragma once

// The frames, RGBA, one under the other, *width x *height each (free them
// with stbi_image_free); null when the data is no GIF or its first frame
// cannot be decoded (a frame that cannot be decoded ends the animation).
// stb_image's own loop over the frames hands its decoder a pointer from
// before its buffer as the frame to restore for a frame whose disposal is
// "restore to previous": the loop here hands it that frame.
unsigned char* loadGifFrames(const unsigned char* data, int size, int* width, int* height, int* frames);

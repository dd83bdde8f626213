// Refining a two-tone picture for a display whose pixels are seen one by
// one: pixels are toggled wherever that raises the picture's structural
// similarity (SSIM, Gaussian windows of sigma 1.5) to the picture in its
// stored sRGB coding, with the light the eye adds up from a little
// distance (the blurred linear-light error of searchRefine.h) weighed
// against it. Strokes stay solid, silhouettes whole, flat areas clean; the
// light stays near the picture's. Only pixels inside the picture's
// rectangle change.
#pragma once

#include <cstdint>
#include <vector>

#include "fitPicture.h"

// Floyd-Steinberg error diffusion in the stored coding, passing on half of
// each error: shapes already whole.
void diffuseCodedHalf(const FittedPicture& picture, std::uint8_t* lit);

// What the search works towards. A person sees an object on a dark ground
// (a sprite, a tile, a game object, at least a quarter of the picture all
// but black around it) against the black: drawn at its own light, a
// mid-tone object is a few scattered dots, and a dim one all but vanishes.
// There `structure`, the picture whose SSIM is sought, is the picture with
// a dim object's stored values stretched (its brightest twentieth below
// 0.4 goes to 0.6, at most doubled), and when the object is mid-tone (its
// brightest twentieth below 0.9) `light`, the light kept near, is lifted
// towards the stored values (a stored value v at least v to the power 1.6
// instead of its linear light, about v to the power 2.2): the object stays
// a filled, shaded shape with its inner light and texture, the ground
// black. Elsewhere both are the picture. `outline`: the picture's
// dimOutlines; `coded`: the structure's stored values, 0 to 1.
struct StructureTargets {
    FittedPicture structure, light;
    std::vector<std::uint8_t> outline;
    std::vector<float> coded;
};
StructureTargets structureTargets(const FittedPicture& picture);

// The start of the search: diffuseCodedHalf of the structure where it has
// structure; where it is flat, the even pattern of error diffusion in
// linear light (of `light`), or clean black or white where it is all but
// black or white (a page, a dark ground). Returns where it is flat: those
// pixels the search leaves as they are.
std::vector<std::uint8_t> startForStructure(const StructureTargets& targets, std::uint8_t* lit);

// The outlines of dim shapes on black: pixels of an even shape darker than
// half, at a step to all but black. A person sees
// such a shape by its outline; dots inside would scatter it. One byte a
// pixel of the canvas, 1 on an outline.
std::vector<std::uint8_t> dimOutlines(const FittedPicture& picture);

// toneWeight: how much the squared blurred light error (per pixel, against
// `light`) counts against the structure deficit (1 - mean SSIM of the
// structure). The outlines of dim shapes are lit first and kept.
void refineForStructure(const StructureTargets& targets, std::uint8_t* lit, double toneWeight, int maxPasses = 2,
                        const std::vector<std::uint8_t>* fixed = nullptr);

#pragma once
// Colour statistics of a picture, to tell a drawn frame from an empty one.
#include <cstddef>

struct ImageStats {
    int distinctColors = 0;      ///< different RGB values
    double dominantShare = 0.0;  ///< fraction of pixels showing the most common colour
};

// Pixels are rows of `channels` bytes each (3 or 4); only RGB counts.
ImageStats MeasureImage(const unsigned char* pixels, int width, int height, int channels);
// Enough colours and no colour covering almost everything.
bool LooksDrawn(const ImageStats& stats, int minColors = 64, double maxDominantShare = 0.9);

/*
 * Tallies the pixels of each RGB value, then judges a picture by its number of colours and the
 * share of the commonest.
 */
#include "frontend/image_stats.h"

#include <cstdint>
#include <unordered_map>

ImageStats MeasureImage(const unsigned char* pixels, int width, int height, int channels) {
    ImageStats s;
    // Unusable input keeps the zero defaults, which fail LooksDrawn for any positive minColors.
    if (!pixels || width <= 0 || height <= 0 || channels < 3) return s;
    std::unordered_map<std::uint32_t, std::size_t> counts;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char* p = pixels + i * static_cast<std::size_t>(channels);
        // Packs 255, 128, 0 into 0xff8000; a fourth byte is ignored.
        ++counts[(std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]];
    }
    std::size_t top = 0;
    for (const auto& [color, count] : counts) top = count > top ? count : top;
    s.distinctColors = static_cast<int>(counts.size());
    s.dominantShare = static_cast<double>(top) / static_cast<double>(n);
    return s;
}

bool LooksDrawn(const ImageStats& stats, int minColors, double maxDominantShare) {
    return stats.distinctColors >= minColors && stats.dominantShare <= maxDominantShare;
}

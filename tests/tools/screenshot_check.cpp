// Fails when a screenshot is blank: too few colours, or one colour covering nearly all of it.
#include <stb/stb_image.h>

#include <cstdio>

#include "frontend/image_stats.h"

// Loads an image as three bytes per pixel whatever the file holds, measures its colours and exits
// with 0 when it looks drawn, 1 when it is unreadable or blank, and 2 on wrong usage. The
// statistics are printed before the verdict, so a failing run shows its numbers.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshot_check FILE.png\n");
        return 2;
    }
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(argv[1], &width, &height, &channels, 3);
    if (!pixels) {
        std::fprintf(stderr, "screenshot_check: cannot read %s (%s)\n", argv[1], stbi_failure_reason());
        return 1;
    }
    const ImageStats stats = MeasureImage(pixels, width, height, 3);
    stbi_image_free(pixels);
    std::printf("%dx%d, %d colours, the commonest on %.1f%% of the pixels\n", width, height, stats.distinctColors,
                stats.dominantShare * 100.0);
    if (!LooksDrawn(stats)) {
        std::fprintf(stderr, "screenshot_check: %s looks blank\n", argv[1]);
        return 1;
    }
    return 0;
}

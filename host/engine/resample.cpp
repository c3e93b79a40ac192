/*
 * Resamples an ARGB picture by area weighting, one axis at a time. Taps works out, once for
 * columns and once for rows, which source indices each target index covers and by how much.
 * Resample multiplies a row weight by a column weight for each source pixel and sums
 * alpha-weighted colour, then divides by the total alpha. Picture_At returns the picture itself at
 * its own size, else a copy kept in its resampled field.
 */
#include "host/engine/resample.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace host {

namespace {

struct Tap {
    int source;
    float weight;
};

// For each target index, the source indices it covers and by how much
// (weights of one target sum to 1).
std::vector<std::vector<Tap>> Taps(int source_size, int target_size) {
    std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(target_size));
    const double ratio = static_cast<double>(source_size) / target_size;
    for (int t = 0; t < target_size; ++t) {
        const double begin = t * ratio;
        const double end = (t + 1) * ratio;
        // Example: 3 source pixels to 2 targets gives ratio 1.5; target 0 spans [0, 1.5), so
        // source 0 weighs 1/1.5 = 0.667 and source 1 weighs 0.5/1.5 = 0.333; target 1 mirrors
        // that.
        for (int s = static_cast<int>(std::floor(begin)); s < end && s < source_size; ++s) {
            const double covered = std::min<double>(end, s + 1) - std::max<double>(begin, s);
            // Skips slivers left by floating-point rounding at exact pixel edges.
            if (covered > 1e-9)
                taps[static_cast<std::size_t>(t)].push_back({s, static_cast<float>(covered / ratio)});
        }
    }
    return taps;
}

}  // namespace

Picture Resample(const Picture& source, int width, int height) {
    Picture target;
    target.width = width;
    target.height = height;
    target.source = source.source;
    target.scale = source.scale;
    // On a bad size or an argb count that does not match width times height, the result keeps the
    // size but has no pixels.
    if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0 ||
        source.argb.size() !=
            static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height))
        return target;
    const auto across = Taps(source.width, width);
    const auto down = Taps(source.height, height);
    target.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float a = 0, r = 0, g = 0, b = 0;
            for (const Tap& ty : down[static_cast<std::size_t>(y)]) {
                const std::uint32_t* row = source.argb.data() +
                                           static_cast<std::size_t>(ty.source) * source.width;
                for (const Tap& tx : across[static_cast<std::size_t>(x)]) {
                    const std::uint32_t p = row[tx.source];
                    const float w = ty.weight * tx.weight;
                    const float pa = static_cast<float>(p >> 24) * w;
                    a += pa;
                    r += static_cast<float>((p >> 16) & 0xFF) * pa;
                    g += static_cast<float>((p >> 8) & 0xFF) * pa;
                    b += static_cast<float>(p & 0xFF) * pa;
                }
            }
            std::uint32_t out = 0;
            // A total alpha that would round to 0 leaves the pixel fully transparent, with no
            // division by a near-zero sum.
            if (a > 0.5f) {
                const auto channel = [&](float sum) {
                    return static_cast<std::uint32_t>(std::clamp(std::lround(sum / a), 0L, 255L));
                };
                out = static_cast<std::uint32_t>(std::clamp(std::lround(a), 0L, 255L)) << 24 |
                      channel(r) << 16 | channel(g) << 8 | channel(b);
            }
            target.argb[static_cast<std::size_t>(y) * width + x] = out;
        }
    }
    target.opaque = All_Opaque(target.argb);
    return target;
}

const Picture& Picture_At(const Picture& picture, int width, int height) {
    if (picture.width == width && picture.height == height) return picture;
    const auto& kept = picture.resampled;
    // Only one resampled size is kept; asking for another replaces it.
    if (kept && kept->width == width && kept->height == height) return *kept;
    picture.resampled = std::make_shared<const Picture>(Resample(picture, width, height));
    return *picture.resampled;
}

}  // namespace host

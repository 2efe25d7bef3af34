/*
 * Computes each texture pixel by pixel by summing layers of periodic noise into a tone and using
 * it to blend a few fixed colours. The noise objects and the grain generator have fixed seeds, so
 * repeated runs give the same picture. Dividing the pixel coordinates sets how many pixels one
 * noise cell covers; unequal divisors stretch the pattern into strokes or fibres.
 */
#include "Textures.h"

#include "Noise.h"

#include <cmath>

namespace
{
struct Rgb
{
    float r, g, b;
};

// Clamping t keeps a tone outside 0 to 1 at the nearer end colour instead of running past it.
Rgb mix(Rgb a, Rgb b, float t)
{
    t = juce::jlimit(0.0f, 1.0f, t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

juce::Colour toColour(Rgb c)
{
    // Limits the value before the cast, because a channel above 255 would wrap round to a dark one
    // in eight bits.
    const auto channel = [](float v)
    { return static_cast<juce::uint8>(juce::jlimit(0, 255, juce::roundToInt(v))); };
    return juce::Colour(channel(c.r), channel(c.g), channel(c.b));
}

Rgb fromHex(juce::uint32 rgb)
{
    return {static_cast<float>((rgb >> 16) & 0xff), static_cast<float>((rgb >> 8) & 0xff),
            static_cast<float>(rgb & 0xff)};
}

// Fills an opaque RGB image from a per-pixel colour function.
template<typename PixelFunction>
juce::Image paintPixels(int width, int height, PixelFunction colourAt)
{
    // The image starts uncleared, which is fine because the loops below write every pixel.
    juce::Image image(juce::Image::RGB, width, height, false);
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    // The row-by-row order is part of the result: the grain generator advances with each call, so
    // swapping the loops would give different pictures.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.setPixelColour(x, y, toColour(colourAt(x, y)));
    return image;
}
} // namespace

namespace Textures
{
juce::Image makeBrushedGold()
{
    constexpr int width = 256, height = 512;
    // Brush strokes: nearly constant down a column, varying from column to column.
    const PeriodicNoise fineStrokes(width, 4, 11);
    const PeriodicNoise broadStrokes(width / 2, 8, 12);
    const PeriodicNoise sheen(4, 2, 13);
    ArtRandom grain(14);

    const auto dark = fromHex(0x9c7334), mid = fromHex(0xc89a4c), light = fromHex(0xeccb84);

    return paintPixels(width, height,
                       [&](int x, int y)
                       {
                           const auto u = static_cast<float>(x), v = static_cast<float>(y);
                           const auto strokes = 0.5f * fineStrokes.at(u, v / 128.0f) +
                                                0.3f * broadStrokes.at(u / 2.0f, v / 64.0f);
                           const auto tone =
                               strokes + 0.12f * sheen.at(u / 64.0f, v / 256.0f) + 0.05f * grain.nextSigned();
                           // Tone 0 is the middle gold, and its sign picks the direction. At -0.5
                           // the red channel lies halfway from 200 to 156, at 178.
                           return tone < 0.0f ? mix(mid, dark, -tone) : mix(mid, light, tone);
                       });
}

juce::Image makeDarkGlass()
{
    constexpr int width = 320, height = 240;
    // Cells of 40 pixels give 320 / 40 = 8 across and 240 / 40 = 6 down; the fibres use 4-pixel
    // cells, hence 80 by 60.
    const PeriodicNoise mottling(8, 6, 21);
    const PeriodicNoise fibres(80, 60, 22);
    ArtRandom grain(23);

    const auto deep = fromHex(0x0b0d12), lifted = fromHex(0x2a303b);

    return paintPixels(width, height,
                       [&](int x, int y)
                       {
                           const auto u = static_cast<float>(x), v = static_cast<float>(y);
                           // The weights let the tone run from about -0.07 to 0.77. mix turns the
                           // negative end into the plain deep colour, and the lifted colour is
                           // never fully reached.
                           const auto tone = 0.35f + 0.22f * mottling.at(u / 40.0f, v / 40.0f) +
                                             0.12f * fibres.at(u / 4.0f, v / 4.0f) +
                                             0.08f * grain.nextSigned();
                           return mix(deep, lifted, tone);
                       });
}

juce::Image makeSideWood()
{
    constexpr int width = 512, height = 64;
    // Grain lines run along x; the warp bends them and the pores are long thin flecks.
    const PeriodicNoise warp(8, 4, 31);
    const PeriodicNoise figure(16, 8, 32);
    const PeriodicNoise pores(width / 10, height, 33);
    ArtRandom grain(34);

    const auto dark = fromHex(0x3b1d0c), mid = fromHex(0x7a4220), light = fromHex(0xb0672f);
    const auto twoPi = juce::MathConstants<float>::twoPi;

    return paintPixels(width, height,
                       [&](int x, int y)
                       {
                           const auto u = static_cast<float>(x), v = static_cast<float>(y);
                           // Shifts the row by up to 9 pixels of noise plus a 3-pixel wave that
                           // repeats twice across the width, so the bands wander instead of
                           // running dead straight.
                           const auto bent = v + 9.0f * warp.at(u / 64.0f, v / 16.0f) +
                                             3.0f * std::sin(twoPi * 2.0f * u / width);
                           // Late wood: narrow dark bands; early wood: wide light ones.
                           const auto band = 0.5f + 0.5f * std::sin(twoPi * bent / 7.5f);
                           // Cubing narrows the dark part: a band value of 0.5 drops to 0.125, and
                           // just the values near 1 stay strong.
                           const auto lateWood = std::pow(band, 3.0f);
                           // The base lies 5 to 65 percent of the way from light to mid, and the
                           // late wood then pulls it up to 75 percent towards dark.
                           auto colour = mix(mix(light, mid, 0.35f + 0.3f * figure.at(u / 32.0f, v / 8.0f)),
                                             dark, 0.75f * lateWood);
                           // A pore cell is ten pixels long and one row high, which gives the
                           // flecks their thin shape.
                           const auto fleck = pores.at(u / 10.0f, v);
                           // Values up to the threshold leave no mark. Above it the darkening
                           // grows from zero, so flecks fade in: 0.8 gives 0.25 * 1.6 = 0.4.
                           if (fleck > 0.55f)
                               colour = mix(colour, dark, (fleck - 0.55f) * 1.6f);
                           return mix(colour, dark, 0.08f + 0.06f * grain.nextSigned());
                       });
}
} // namespace Textures

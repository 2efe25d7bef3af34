#include "editor/EditorFrameCache.h"

#include <cmath>

namespace zoro
{
juce::Rectangle<int> devicePixelBounds(juce::Rectangle<int> area, float scale)
{
    // A hair below each whole number counts as that number: 890 x 1.1f must not grow a column of its own.
    const auto edge = [scale](int value)
    { return static_cast<int>(std::ceil(static_cast<double>(value) * scale - 1.0e-4)); };
    return {std::max(1, edge(area.getWidth())), std::max(1, edge(area.getHeight()))};
}

EditorFrameCache::EditorFrameCache(juce::Component& ownerIn) : owner(ownerIn) {}

void EditorFrameCache::repaintFromPicture()
{
    const juce::ScopedValueSetter<bool> keep(keepPicture, true);
    owner.repaint();
}

bool EditorFrameCache::invalidateAll()
{
    if (!keepPicture)
        stale = owner.getLocalBounds();

    return true;
}

bool EditorFrameCache::invalidate(const juce::Rectangle<int>& area)
{
    // A pixel further all round: children and the owner's own layers draw into every device pixel
    // their area touches, whatever the rounding of their edges at a fractional scale.
    stale.add(area.expanded(1));
    return true;
}

void EditorFrameCache::releaseResources()
{
    picture = {};
}

void EditorFrameCache::paint(juce::Graphics& g)
{
    auto& context = g.getInternalContext();
    const auto scale = context.getPhysicalPixelScaleFactor();

    if (context.isVectorDevice() || !(scale > 0.0f) || !std::isfinite(scale))
    {
        owner.paintEntireComponent(g, false);
        return;
    }

    const auto bounds = owner.getLocalBounds();

    if (!picture.isValid() || scale != pictureScale || bounds != pictureBounds)
    {
        const auto pixels = devicePixelBounds(bounds, scale);
        // The owner paints every pixel (an opaque ground), so the picture needs no alpha.
        picture = juce::Image(juce::Image::RGB, pixels.getWidth(), pixels.getHeight(), true,
                              juce::SoftwareImageType());
        pictureScale = scale;
        pictureBounds = bounds;
        stale = bounds;
    }

    stale.clipTo(bounds);

    if (!stale.isEmpty())
    {
        juce::Graphics pictureGraphics(picture);
        pictureGraphics.addTransform(juce::AffineTransform::scale(scale));
        pictureGraphics.reduceClipRegion(stale);
        owner.paintEntireComponent(pictureGraphics, true);
        stale.clear();
        ++framesDrawn;
    }

    // One picture pixel onto one device pixel: low quality rounds a fractional offset to the nearest
    // pixel instead of resampling the whole picture.
    const juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(1.0f);
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed(picture, juce::AffineTransform::scale(1.0f / scale));
}
} // namespace zoro

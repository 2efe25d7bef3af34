#include "editor/EditorFrameCache.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace zoro
{
namespace
{
// The areas to draw again, each one rectangle: every child an area touches lies wholly inside it, and
// no two overlap. A child drawn through part of itself can come out different: an image it scales is
// resampled span by span, and a span cut short starts its interpolation elsewhere.
std::vector<juce::Rectangle<int>> redrawAreas(const juce::RectangleList<int>& stale,
                                              const juce::Component& owner)
{
    std::vector<juce::Rectangle<int>> areas(stale.begin(), stale.end());

    for (bool changed = true; changed;)
    {
        changed = false;

        for (auto& area : areas)
            for (const auto* child : owner.getChildren())
                if (child->isVisible() && child->getBounds().intersects(area) &&
                    !area.contains(child->getBounds()))
                {
                    area = area.getUnion(child->getBounds().expanded(1));
                    changed = true;
                }

        for (size_t i = 0; i < areas.size(); ++i)
            for (size_t j = i + 1; j < areas.size(); ++j)
                if (areas[i].intersects(areas[j]))
                {
                    areas[i] = areas[i].getUnion(areas[j]);
                    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
                    changed = true;
                    j = i;
                }
    }

    return areas;
}
} // namespace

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

void EditorFrameCache::drawAgain(juce::Rectangle<int> pixels, float scale)
{
    // Drawn one pixel further all round, and that ring put back as it was: a path that runs on past
    // the clip's right edge covers the clip's last column 255/256 only (JUCE's edge tables end there),
    // where a drawing of the whole window covers it fully.
    const auto ring = pixels.expanded(1).getIntersection(picture.getBounds());
    const auto before = picture.getClippedImage(ring).createCopy();

    {
        juce::Graphics pictureGraphics(picture);
        pictureGraphics.reduceClipRegion(ring);
        pictureGraphics.addTransform(juce::AffineTransform::scale(scale));
        owner.paintEntireComponent(pictureGraphics, true);
    }

    const juce::Image::BitmapData source(before, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData destination(picture, ring.getX(), ring.getY(), ring.getWidth(),
                                              ring.getHeight(), juce::Image::BitmapData::readWrite);
    const auto inside = pixels.getIntersection(ring) - ring.getPosition();
    const auto stride = static_cast<size_t>(destination.pixelStride);

    for (int y = 0; y < ring.getHeight(); ++y)
    {
        const auto putBack = [&](int x, int width)
        {
            if (width > 0)
                std::memcpy(destination.getPixelPointer(x, y), source.getPixelPointer(x, y),
                            stride * static_cast<size_t>(width));
        };

        if (y < inside.getY() || y >= inside.getBottom())
        {
            putBack(0, ring.getWidth());
            continue;
        }

        putBack(0, inside.getX());
        putBack(inside.getRight(), ring.getWidth() - inside.getRight());
    }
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
        // The owner paints every pixel (an opaque ground), so the picture needs no alpha, and an RGB
        // picture is copied onto the window's pixels without blending.
        const auto pixels = devicePixelBounds(bounds, scale);
        picture = juce::Image(juce::Image::RGB, pixels.getWidth(), pixels.getHeight(), true,
                              juce::SoftwareImageType());
        pictureScale = scale;
        pictureBounds = bounds;
        stale = bounds;
    }

    stale.clipTo(bounds);

    if (!stale.isEmpty())
    {
        for (const auto& area : redrawAreas(stale, owner))
            drawAgain(area.toFloat()
                          .transformedBy(juce::AffineTransform::scale(scale))
                          .getSmallestIntegerContainer(),
                      scale);

        stale.clear();
        ++framesDrawn;
    }

    ++framesPainted;

    // One picture pixel onto one device pixel: low quality rounds a fractional offset to the nearest
    // pixel instead of resampling the whole picture.
    const juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(1.0f);
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed(picture, juce::AffineTransform::scale(1.0f / scale));
}
} // namespace zoro

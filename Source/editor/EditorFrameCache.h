#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zoro
{
// A picture of a component with all its children, drawn at the scale of the pixels it lands on, from
// which the window is repainted. Where a child repaints itself (its look changed), that area is drawn
// again into the picture before it is copied; a whole repaint of the owner draws everything again,
// except the one that repaintFromPicture() asks for. So a window that is redrawn whole on a timer
// costs one copy per frame while nothing moves, and each frame is pixel for pixel what drawing it
// afresh gives: the picture is drawn by the same calls, at the same scale, and copied one pixel onto
// one pixel.
//
// It serves the owner when the owner is painted inside a parent (as every plug-in host and the
// standalone window hold an editor); a component on the desktop of its own is drawn afresh by its
// window. Message thread only.
class EditorFrameCache : public juce::CachedComponentImage
{
public:
    explicit EditorFrameCache(juce::Component& owner);

    // Asks for the owner's whole area to be repainted from the picture as it stands: nothing that the
    // owner draws itself has changed, and every child that changed has repainted itself.
    void repaintFromPicture();

    void paint(juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate(const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    // Frames painted from the picture so far, and how many of them drew anything into it first (the
    // others only copied it).
    int getNumFramesPainted() const { return framesPainted; }
    int getNumFramesDrawn() const { return framesDrawn; }

private:
    // Draws the owner again into these device pixels of the picture, and nowhere else.
    void drawAgain(juce::Rectangle<int> pixels, float scale);

    juce::Component& owner;
    juce::Image picture;
    float pictureScale = 0.0f;
    juce::Rectangle<int> pictureBounds;
    juce::RectangleList<int> stale; // owner coordinates
    bool keepPicture = false;
    int framesPainted = 0;
    int framesDrawn = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EditorFrameCache)
};

// The size in device pixels of a picture of this many component pixels at this scale: every device
// pixel the area touches.
juce::Rectangle<int> devicePixelBounds(juce::Rectangle<int> area, float scale);
} // namespace zoro

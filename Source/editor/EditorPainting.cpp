// The editor's own painting: the ground, the wood cheeks, the gold face with its display window and
// control band, the settings background, the update banner and the maker's mark.

#include "assets/Assets.h"
#include "base/Palette.h"
#include "base/ProductInfo.h"
#include "editor/EditorFrameCache.h"
#include "editor/EditorLayout.h"
#include "editor/PluginEditor.h"

using namespace zoro;

namespace
{
// A float rectangle shrunk (or, for a negative amount, grown) by the same amount on every side, never
// narrower or shorter than zero.
juce::Rectangle<float> inset(juce::Rectangle<int> area, float amount)
{
    // The position moves by the full amount even when the size is clamped: a 1-pixel-wide area
    // inset by 0.9 gets width 0 but still starts 0.9 further right. A negative amount lets a rim
    // lie outside its area, so -0.6 moves the corner out by 0.6 and adds 1.2 to each dimension.
    const auto r = area.toFloat();
    return {r.getX() + amount, r.getY() + amount, std::max(0.0f, r.getWidth() - 2.0f * amount),
            std::max(0.0f, r.getHeight() - 2.0f * amount)};
}

void fillRounded(juce::Graphics& g, juce::Colour colour, juce::Rectangle<float> area, float corner)
{
    g.setColour(colour);
    g.fillRoundedRectangle(area, corner);
}

// The stroke is centred on the edge of the area, half its thickness on either side, which is why
// callers pass fractional insets to place a rim. An inset of 0.9 with thickness 1.0 covers 0.4 to
// 1.4 pixels inside the original edge.
void outlineRounded(juce::Graphics& g, juce::Colour colour, juce::Rectangle<float> area, float corner,
                    float thickness)
{
    g.setColour(colour);
    g.drawRoundedRectangle(area, corner, thickness);
}

// The default stroke has butt ends, so the line stops exactly at both points and callers can leave
// the rounded corners free by shortening it.
void strokeSegment(juce::Graphics& g, juce::Colour colour, juce::Point<float> from, juce::Point<float> to,
                   float thickness)
{
    juce::Path segment;
    segment.startNewSubPath(from);
    segment.lineTo(to);
    g.setColour(colour);
    g.strokePath(segment, juce::PathStrokeType(thickness));
}

// Colours are 0xAARRGGBB. Before the first point and past the second the end colours simply
// continue, so a fill may be larger than the span of its gradient.
juce::ColourGradient linear(juce::uint32 from, float x1, float y1, juce::uint32 to, float x2, float y2)
{
    return {juce::Colour(from), x1, y1, juce::Colour(to), x2, y2, false};
}

// The second point only sets the radius, as its distance from the centre; its direction has no
// effect. Outside that circle the edge colour continues.
juce::ColourGradient radial(juce::uint32 centreColour, float cx, float cy, juce::uint32 edgeColour, float ex,
                            float ey)
{
    return {juce::Colour(centreColour), cx, cy, juce::Colour(edgeColour), ex, ey, true};
}

// The brushed gold face between the cheeks, lit from the upper left.
void paintPanelFace(juce::Graphics& g, const EditorLayout::PanelGeometry& geometry)
{
    const auto panel = geometry.panel();
    const auto cw = static_cast<float>(geometry.panelWidth);
    const auto ch = static_cast<float>(geometry.panelHeight);

    // This opaque gradient is the base of the face. The layers after it are translucent and blend
    // with what lies below, so their order affects the result, and without the texture the face is
    // still fully painted.
    g.setGradientFill(linear(0xffc4a06e, 24.0f, 0.0f, 0xff9c7a4f, 24.0f, ch));
    g.fillRect(panel);

    if (const auto gold = loadBrushedGoldPanelTextureImage(); gold.isValid())
    {
        g.setTiledImageFill(gold, 24, 0, 0.34f);
        g.fillRect(panel);
    }

    // At 890 by 310 the face is 842 wide, so the highlight is centred near (218, 31) and has faded
    // out at the bottom right corner (866, 310).
    g.setGradientFill(radial(0x6bfff4d6, 24.0f + cw * 0.23f, ch * 0.1f, 0x00ffffff, 24.0f + cw, ch));
    g.fillRect(panel);
    // The sheen keeps its full strength above 24 % of the height and is gone below 62 %: at a
    // height of 310 it fades between y 74 and y 192.
    g.setGradientFill(linear(0x29ffffff, 24.0f, ch * 0.24f, 0x00ffffff, 24.0f, ch * 0.62f));
    g.fillRect(panel);
    // The reverse of the highlight: nothing at the centre, rising to about 24 % black at the
    // bottom right corner.
    g.setGradientFill(radial(0x00000000, 24.0f + cw * 0.42f, ch * 0.3f, 0x3d000000, 24.0f + cw, ch));
    g.fillRect(panel);
}

// The recessed dark screen: drop shadows and a rim outside, the glass and inner rims clipped to it.
void paintDisplayWindow(juce::Graphics& g, const EditorLayout::PanelGeometry& geometry)
{
    const auto screen = geometry.screen();
    const auto sw = static_cast<float>(geometry.screenWidth);
    const auto th = static_cast<float>(geometry.screenHeight);
    const auto screenF = screen.toFloat();

    // Both shadows have the size of the screen and are only shifted down, so once the glass covers
    // them just a thin strip shows below it. They have to be drawn before the glass.
    fillRounded(g, juce::Colour(0x26000000), screenF.translated(0.0f, 1.9f), 5.3f);
    fillRounded(g, juce::Colour(0x6b000000), screenF.translated(0.0f, 1.3f), 5.3f);
    outlineRounded(g, juce::Colour(0x1affffff), inset(screen, -0.6f), 5.1f, 1.0f);

    {
        juce::Graphics::ScopedSaveState clipped(g);
        juce::Path glass;
        glass.addRoundedRectangle(screenF, 4.5f);
        // The fills in this block are plain rectangles; the clip keeps their square corners from
        // showing outside the rounded glass.
        g.reduceClipRegion(glass);

        g.setColour(juce::Colour(0xff12141a));
        g.fillRect(screen);

        if (const auto dark = loadDarkPanelTextureImage(); dark.isValid())
        {
            g.setTiledImageFill(dark, 38, 10, 0.46f);
            g.fillRect(screen);
        }

        // The glow reaches no further than its radius, so on a wide screen the right-hand part
        // gets nothing from it.
        g.setGradientFill(radial(0x17ffffff, 38.0f + sw * 0.22f, 10.0f + th * 0.12f, 0x00ffffff,
                                 38.0f + sw * 0.5f, 10.0f + th));
        g.fillRect(screen);
        // The shade runs diagonally from about 13 % to 60 % opacity and stays at 60 % past its end
        // point, leaving the right and lower parts of the glass darkest.
        g.setGradientFill(linear(0x21212530, 38.0f + sw * 0.22f, 10.0f + th * 0.08f, 0x9906090f,
                                 38.0f + sw * 0.4f, 10.0f + th * 0.8f));
        g.fillRect(screen);

        outlineRounded(g, juce::Colour(0x66000000), inset(screen, 0.9f), 3.6f, 1.0f);
        outlineRounded(g, juce::Colour(0x38000000), inset(screen, 1.8f), 3.0f, 1.0f);
        outlineRounded(g, juce::Colour(0x14ffffff), inset(screen, 2.6f), 2.5f, 0.9f);
    }

    // These two rims come after the clip is released because they straddle the edge of the glass:
    // the last one, grown by 0.2 with thickness 1.0, runs from 0.3 inside to 0.7 outside and would
    // lose its outer part inside the block.
    outlineRounded(g, juce::Colour(0x14ffffff), inset(screen, 0.3f), 4.3f, 0.9f);
    outlineRounded(g, juce::Colour(0x9e000000), inset(screen, -0.2f), 4.8f, 1.0f);
}

// The raised gold strip that carries the knobs, with its shadow, rims and bevel lines.
void paintControlBand(juce::Graphics& g, const EditorLayout::PanelGeometry& geometry)
{
    const auto band = geometry.band();
    const auto bandF = band.toFloat();
    const auto sw = static_cast<float>(geometry.screenWidth);
    const auto by = static_cast<float>(geometry.bandTop);
    const auto bh = static_cast<float>(geometry.bandHeight);

    fillRounded(g, juce::Colour(0x24000000), bandF.translated(0.0f, 1.6f), 4.1f);

    g.setGradientFill(linear(0xffdbb884, 38.0f, by, 0xffa57d4e, 38.0f, by + bh));
    g.fillRoundedRectangle(bandF, 3.5f);

    if (const auto gold = loadBrushedGoldPanelTextureImage(); gold.isValid())
    {
        // Only the tiled texture needs a clip, as it is filled as a plain rectangle; the other
        // fills of the band are rounded themselves. The state is restored at the end of the block
        // so the rims stay unclipped.
        juce::Graphics::ScopedSaveState clipped(g);
        juce::Path strip;
        strip.addRoundedRectangle(bandF, 3.5f);
        g.reduceClipRegion(strip);
        g.setTiledImageFill(gold, 38, geometry.bandTop, 0.32f);
        g.fillRect(band);
    }

    g.setGradientFill(
        radial(0x3dffffff, 38.0f + sw * 0.22f, by + bh * 0.08f, 0x00ffffff, 38.0f + sw * 0.7f, by + bh));
    g.fillRoundedRectangle(inset(band, 0.6f), 3.2f);
    g.setGradientFill(
        radial(0x00000000, 38.0f + sw * 0.48f, by + bh * 0.38f, 0x33000000, 38.0f + sw, by + bh));
    g.fillRoundedRectangle(inset(band, 0.7f), 3.15f);

    outlineRounded(g, juce::Colour(0x75000000), bandF, 3.5f, 1.0f);
    outlineRounded(g, juce::Colour(0x57000000), inset(band, 0.9f), 3.0f, 1.0f);
    outlineRounded(g, juce::Colour(0x29ffffff), inset(band, 1.7f), 2.4f, 0.8f);

    // Light from the top left, shade at the bottom and right.
    const auto sx = std::max(0.0f, sw - 3.6f);
    // The 3.6 taken off each dimension keeps the bevel lines inside the rims. With a band at y
    // 180, 120 high and 814 wide, sx is 810.4 and sy 116.4: the top line runs from x 41.8 to
    // 848.2, which is 3.8 short of the band at either end, and the bottom line lies at y 297.3.
    const auto sy = std::max(0.0f, bh - 3.6f);
    strokeSegment(g, juce::Colour(0x3dffffff), {41.8f, by + 2.6f}, {37.8f + sx, by + 2.6f}, 1.0f);
    strokeSegment(g, juce::Colour(0x21ffffff), {40.6f, by + 3.8f}, {40.6f, by - 0.2f + sy}, 0.9f);
    strokeSegment(g, juce::Colour(0x6b000000), {41.8f, by + 0.9f + sy}, {37.8f + sx, by + 0.9f + sy}, 1.0f);
    strokeSegment(g, juce::Colour(0x5c000000), {38.9f + sx, by + 3.8f}, {38.9f + sx, by - 0.2f + sy}, 0.9f);
}

void paintPanelEdges(juce::Graphics& g, const EditorLayout::PanelGeometry& geometry)
{
    const auto right = static_cast<float>(24 + geometry.panelWidth);

    g.setColour(juce::Colour(0xad5f4d30));
    g.drawRect(geometry.panel().toFloat(), 1.0f);

    // With no width between the cheeks both lines would start and end at x 24, so they are
    // skipped. Otherwise they go over the outline just drawn, on the first and last pixel rows.
    if (geometry.panelWidth >= 1)
    {
        g.setColour(juce::Colour(0x24ffffff));
        g.drawHorizontalLine(0, 24.0f, right);
        g.setColour(juce::Colour(0x54000000));
        g.drawHorizontalLine(geometry.panelHeight - 1, 24.0f, right);
    }
}

void paintLogo(juce::Graphics& g, const EditorLayout::PanelGeometry& geometry)
{
    if (auto* logo = loadCompLogoDrawable())
    {
        const auto area = EditorLayout::logoBounds(geometry);

        // The logo area is the screen less fixed margins, so a small window can make it zero or
        // negative: a screen 30 pixels high or less leaves no height.
        if (!area.isEmpty())
            logo->drawWithin(g, area, juce::RectanglePlacement::centred, 0.98f);

        // Returns even when there was no room to draw: the text below replaces a logo that could
        // not be loaded, not one that does not fit.
        return;
    }

    g.setFont(makeVazazoruLogoFont(38.0f, 0.003f));
    // The cast selects the 8-bit overload of withAlpha (245 of 255); a plain int would be
    // ambiguous between that one and the float one.
    g.setColour(kLabelTone.withAlpha(static_cast<juce::uint8>(0xf5)));
    g.drawFittedText(ProductInfo::kName, geometry.screen(), juce::Justification::centred, 1);
}

juce::String settingsFooterText()
{
    return juce::String("VERSION ") + ProductInfo::kVersion + "  |  " +
           juce::String(juce::CharPointer_UTF8("\xc2\xa9")) + " 2026 " + JucePlugin_Manufacturer;
}
} // namespace

// Puts down the background, from the cache where possible, and then the update banner. The banner
// stays outside the cached image, so its appearance or a changed version text needs no rebuild of
// the layers.
void ZororevaVevuAudioProcessorEditor::paint(juce::Graphics& g)
{
    // The cached picture is drawn at the scale of the device pixels and copied one onto one; vector
    // output gets the layers drawn.
    auto& context = g.getInternalContext();
    const auto scale = context.getPhysicalPixelScaleFactor();

    // The scale is used both as a divisor and to size the image, so zero, negative, NaN and
    // infinite values take the direct path instead.
    if (!context.isVectorDevice() && scale > 0.0f && std::isfinite(scale))
    {
        // Opacity and resampling quality are changed for the image only; the saved state returns
        // before the banner is drawn.
        const juce::Graphics::ScopedSaveState state(g);
        g.setOpacity(1.0f);
        // A fractional offset is rounded to the nearest pixel instead of resampling the picture.
        g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
        // The image is already in device pixels, so 1 / scale cancels the scale of the context: at
        // 2.0 an 890 by 310 editor has a 1780 by 620 image, shrunk by half here and doubled again
        // by the context.
        g.drawImageTransformed(cachedPanelLayers(scale), juce::AffineTransform::scale(1.0f / scale));
    }
    else
    {
        paintPanelLayers(g);
    }

    if (updateAvailable)
        paintUpdateBanner(g);
}

// Holds a single image and redraws it when something it depends on has changed, so switching
// between the front panel and the settings redraws it each time. The returned reference is to the
// member itself, whose contents the next call may replace.
const juce::Image& ZororevaVevuAudioProcessorEditor::cachedPanelLayers(float pixelScale)
{
    auto& cache = panelLayerCache;
    // This is the full list of editor state that paintPanelLayers() reads; the two knob bounds are
    // here because the groove is placed between them. Any further state drawn there must be added
    // here and stored below, or the old image stays on screen.
    const auto stale = !cache.image.isValid() || cache.pixelScale != pixelScale ||
                       cache.size != getLocalBounds() || cache.settingsPanelOpen != settingsPanelOpen ||
                       cache.mixKnobBounds != mixKnob.getBounds() ||
                       cache.inputKnobBounds != inputKnob.getBounds();

    if (stale)
    {
        // Every pixel is opaque (the ground is solid white), so an RGB image loses nothing and is
        // copied without blending.
        const auto pixels = devicePixelBounds(getLocalBounds(), pixelScale);
        // The software image type keeps the pixels in ordinary memory, drawn by JUCE's own
        // renderer.
        cache.image = juce::Image(juce::Image::RGB, pixels.getWidth(), pixels.getHeight(), true,
                                  juce::SoftwareImageType());
        cache.pixelScale = pixelScale;
        cache.size = getLocalBounds();
        cache.settingsPanelOpen = settingsPanelOpen;
        cache.mixKnobBounds = mixKnob.getBounds();
        cache.inputKnobBounds = inputKnob.getBounds();

        juce::Graphics layers(cache.image);
        // Lets the layers be painted in component coordinates while filling device pixels: at 2.0
        // the screen's left edge at x 38 lands on pixel 76. It is the counterpart of the inverse
        // scale in paint().
        layers.addTransform(juce::AffineTransform::scale(pixelScale));
        paintPanelLayers(layers);
    }

    return cache.image;
}

// Serves both the cached image and vector output, so it must draw the complete background by
// itself. It may depend only on state that cachedPanelLayers() compares.
void ZororevaVevuAudioProcessorEditor::paintPanelLayers(juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    // Comes first, since it covers everything and leaves no pixel of the image unpainted.
    g.fillAll(kBackground);
    drawWoodCheek(g, EditorLayout::leftCheekBounds(width, height), true);
    drawWoodCheek(g, EditorLayout::rightCheekBounds(width, height), false);

    if (settingsPanelOpen)
        paintSettingsBackground(g);
    else
        paintFrontPanel(g);
}

void ZororevaVevuAudioProcessorEditor::drawWoodCheek(juce::Graphics& g, juce::Rectangle<int> area,
                                                     bool isLeft)
{
    const auto texture = isLeft ? loadSideWoodTextureImage() : loadSideWoodTextureImageMirrored();
    const auto top = static_cast<float>(area.getY());

    if (texture.isValid())
    {
        // The tiles start at the cheek's own corner, so the grain keeps its place on the wood when
        // the right cheek moves with the window's width.
        g.setTiledImageFill(texture, area.getX(), area.getY(), 1.0f);
        g.fillRect(area);

        // Darker where the wood meets the panel.
        const auto innerX = static_cast<float>(isLeft ? area.getRight() : area.getX());
        const auto outerX = static_cast<float>(isLeft ? area.getX() : area.getRight());
        // The gradient runs from the panel side outwards, about 35 % black to 15 %. For an
        // 890-pixel editor that is x 24 to 0 on the left and x 866 to 890 on the right, so one
        // call serves both sides.
        g.setGradientFill(linear(0x59000000, innerX, top, 0x26000000, outerX, top));
        g.fillRect(area);
    }
    else
    {
        // Without the texture a vertical gradient stands in, with the same x at both ends so that
        // it does not slant.
        const auto middleX = static_cast<float>(area.getX() + area.getWidth() / 2);
        g.setGradientFill(juce::ColourGradient(kWoodLight, middleX, top, kWoodDark, middleX,
                                               static_cast<float>(area.getBottom()), false));
        g.fillRect(area);
    }

    if (area.getHeight() > 0)
    {
        g.setColour(juce::Colour(0x99000000));
        // The seam lies on the cheek's own last column next to the panel, 23 on the left and 866
        // on the right at a width of 890, so the panel painted afterwards does not cover it.
        g.drawVerticalLine(isLeft ? area.getRight() - 1 : area.getX(), top,
                           static_cast<float>(area.getBottom()));
    }
}

void ZororevaVevuAudioProcessorEditor::paintFrontPanel(juce::Graphics& g)
{
    const auto geometry = EditorLayout::panelGeometry(getWidth(), getHeight());

    // Painted from back to front: the face fills the whole panel and would hide the screen, band
    // and edges if it came later.
    paintPanelFace(g, geometry);
    paintDisplayWindow(g, geometry);
    paintControlBand(g, geometry);
    paintPanelEdges(g, geometry);

    // Uses the knobs' actual bounds, not the layout's. With the mix knob ending at x 601 and the
    // input knob starting at 631, the gap of 30 puts the groove at 616; without a gap there is
    // none.
    if (const auto x = EditorLayout::grooveX(mixKnob.getBounds(), inputKnob.getBounds()))
    {
        const auto grooveX = static_cast<float>(*x);
        const auto top = static_cast<float>(geometry.bandTop);
        // This is the lower edge of the band, 10 pixels above the bottom of the editor: 300 at a
        // height of 310, the same as a band top of 180 plus its height of 120.
        const auto bottom = static_cast<float>(std::max(getHeight(), 20) - 10);
        g.setColour(juce::Colour(0x38000000));
        g.drawLine(grooveX, top, grooveX, bottom, 1.1f);
        // A faint light line one pixel to the right of the dark one makes the groove look cut into
        // the metal.
        g.setColour(juce::Colour(0x12ffffff));
        g.drawLine(grooveX + 1.0f, top, grooveX + 1.0f, bottom, 0.9f);
    }

    paintLogo(g, geometry);
}

void ZororevaVevuAudioProcessorEditor::paintSettingsBackground(juce::Graphics& g)
{
    const auto geometry = EditorLayout::panelGeometry(getWidth(), getHeight());
    const auto text = EditorLayout::settingsTextLayout(getWidth(), getHeight());

    // An opaque fill over the whole area between the cheeks; the gold face is not painted in this
    // mode.
    g.setColour(juce::Colour(0xff1a1d22));
    g.fillRect(geometry.panel());
    g.setColour(juce::Colour(0xff3a3d42));
    g.drawRect(geometry.panel().toFloat(), 1.0f);

    g.setFont(makeBodyMonoFont(16.0f, juce::Font::bold, 0.02f));
    g.setColour(kLabelTone);
    g.drawFittedText("SETTINGS", text.title, juce::Justification::centredLeft, 1);

    g.setFont(makeBodyMonoFont(12.0f, juce::Font::bold, 0.02f));
    g.setColour(juce::Colour(0xff9aa2ad));
    g.drawFittedText("MIDI LEARN", text.subheading, juce::Justification::centredLeft, 1);

    g.setFont(makeBodyMonoFont(10.0f, juce::Font::plain, 0.01f));
    g.setColour(juce::Colour(0xb29aa2ad));
    g.drawFittedText("Click LEARN, then move a MIDI CC controller to assign it to a knob.", text.hint,
                     juce::Justification::centredLeft, 1);

    // Our display row's heading, in the subheading's style.
    g.setFont(makeBodyMonoFont(12.0f, juce::Font::bold, 0.02f));
    g.setColour(juce::Colour(0xff9aa2ad));
    // The heading's place is derived from the last learn row, so it follows the rows when a short
    // window moves them up. At a height of 310 that row ends at y 212 and the heading starts at
    // 220.
    g.drawFittedText("DISPLAY", EditorLayout::displayRowLayout(getHeight()).heading,
                     juce::Justification::centredLeft, 1);

    g.setFont(makeBodyMonoFont(9.0f, juce::Font::plain, 0.01f));
    g.setColour(juce::Colour(0x809aa2ad));
    g.drawFittedText(settingsFooterText(), text.footer, juce::Justification::bottomRight, 1);
}

void ZororevaVevuAudioProcessorEditor::paintUpdateBanner(juce::Graphics& g)
{
    const auto banner = EditorLayout::updateBannerBounds(getWidth());

    fillRounded(g, juce::Colour(0xebcc7a2f), banner.toFloat(), 6.0f);
    outlineRounded(g, juce::Colour(0x4c000000), banner.toFloat(), 6.0f, 1.0f);

    g.setFont(makeBodyMonoFont(10.0f, juce::Font::bold, 0.01f));
    g.setColour(juce::Colours::white);
    // Kept clear of the rounded ends, so the text never runs into the pill's edge.
    g.drawFittedText("Update " + latestVersion + " - Download", banner.reduced(6, 0),
                     juce::Justification::centred, 1);
}

// JUCE calls this after the child components have been painted, so the mark lies above any control
// it overlaps. For the same reason it cannot be part of the cached layers, which are drawn beneath
// the children.
void ZororevaVevuAudioProcessorEditor::paintOverChildren(juce::Graphics& g)
{
    if (settingsPanelOpen)
        return;

    // If the mark cannot be loaded nothing is drawn in its place. At 890 by 310 its square is 20
    // pixels wide and starts at (836, 283).
    if (auto* mark = loadBrandMarkDrawable())
        mark->drawWithin(g, EditorLayout::brandMarkBounds(getWidth(), getHeight()),
                         juce::RectanglePlacement::centred, 0.85f);
}

/*
 * Builds the SVG files as text. Letters are turned into outlines from the given typeface, scaled
 * into boxes of the drawing and written as path data, so the finished logo needs no font to
 * display. The brand mark is fixed text, and the settings icon is computed from a few radii and
 * angles. Coordinates that are calculated go through number(), which keeps them short.
 */
#include "Vectors.h"

#include <cmath>

namespace
{
juce::String number(float value)
{
    // "12.50" becomes "12.5" and "3.00" becomes "3". The loop stops once the point is gone, so the
    // zeros of a whole number such as 100 survive.
    auto text = juce::String(value, 2);
    // "-0.00" and trailing zeros only make the files longer.
    while (text.containsChar('.') && (text.endsWithChar('0') || text.endsWithChar('.')))
        text = text.dropLastCharacters(1);
    // A tiny negative value is printed as "-0.00" and trimmed to "-0" by the loop, so the sign has
    // to be dropped here, after it.
    return text == "-0" ? juce::String("0") : text;
}

juce::String point(float x, float y)
{
    return number(x) + " " + number(y);
}

// The outline of one line of text, with extra letter spacing, scaled to fit the box (centred).
juce::Path outlineText(const juce::Typeface::Ptr& typeface, const juce::String& text, float letterSpacing,
                       juce::Rectangle<float> box)
{
    juce::Font font(typeface);
    // The height is only a working size, since the outline is rescaled below. The letter spacing
    // is a proportion of it and so scales along.
    font.setHeight(100.0f);
    font.setExtraKerningFactor(letterSpacing);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath(outline);
    // The true keeps the letters' proportions, so the text fills the box in one direction and may
    // leave room in the other. Code that needs the real extent has to ask the path, not the box.
    outline.applyTransform(outline.getTransformToScaleToFit(box, true, juce::Justification::centred));
    return outline;
}

juce::String svgDocument(const juce::String& viewBox, const juce::String& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" +
           viewBox + "\">\n" + body + "</svg>\n";
}
} // namespace

namespace Vectors
{
juce::String toSvgPathData(const juce::Path& path)
{
    juce::StringArray commands;
    // next() loads the following element and returns false at the end, so it must run before the
    // fields are read. An empty path gives an empty string.
    for (juce::Path::Iterator segment(path); segment.next();)
    {
        switch (segment.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                commands.add("M" + point(segment.x1, segment.y1));
                break;
            case juce::Path::Iterator::lineTo:
                commands.add("L" + point(segment.x1, segment.y1));
                break;
            case juce::Path::Iterator::quadraticTo:
                // The control point comes first and the end point last, the order SVG expects; the
                // cubic case follows the same rule with two control points.
                commands.add("Q" + point(segment.x1, segment.y1) + " " + point(segment.x2, segment.y2));
                break;
            case juce::Path::Iterator::cubicTo:
                commands.add("C" + point(segment.x1, segment.y1) + " " + point(segment.x2, segment.y2) + " " +
                             point(segment.x3, segment.y3));
                break;
            case juce::Path::Iterator::closePath:
                commands.add("Z");
                break;
        }
    }
    // No separator is needed, because each command starts with a letter that also ends the number
    // before it.
    return commands.joinIntoString("");
}

juce::String makeProductLogoSvg(const juce::Typeface::Ptr& displayTypeface)
{
    // The three boxes are centred on x = 100, the middle of the 200-unit view box, and stacked
    // from top to bottom without overlapping.
    const auto name = outlineText(displayTypeface, "ZOROREVA", 0.12f, {0.0f, 2.0f, 200.0f, 32.0f});
    const auto model = outlineText(displayTypeface, "VEVU", 0.45f, {66.0f, 42.0f, 68.0f, 15.0f});
    const auto kind = outlineText(displayTypeface, "STEREO COMPRESSOR", 0.30f, {38.0f, 64.0f, 124.0f, 6.5f});

    // Measured from the fitted letters because they may be narrower than their box; the rules then
    // keep the same gap whatever the font.
    const auto modelBounds = model.getBounds();
    const auto ruleY = number(modelBounds.getCentreY());
    // One path draws both rules: from x = 4 to 8 units before the letters, then from 8 units after
    // them to 196. Letters spanning 66 to 134 would give rules from 4 to 58 and from 142 to 196.
    const juce::String rules = "  <path d=\"M4 " + ruleY + "H" + number(modelBounds.getX() - 8.0f) + "M" +
                               number(modelBounds.getRight() + 8.0f) + " " + ruleY +
                               "H196\" fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"1.2\"/>\n";

    return svgDocument("0 0 200 72", "  <path d=\"" + toSvgPathData(name) + "\" fill=\"white\"/>\n" +
                                         "  <path d=\"" + toSvgPathData(model) + "\" fill=\"white\"/>\n" +
                                         rules + "  <path d=\"" + toSvgPathData(kind) +
                                         "\" fill=\"#fff\" fill-opacity=\"0.72\"/>\n");
}

// The ring's radius plus half its stroke is 8.9 + 0.65 = 9.55, just inside the 10 units from the
// centre to the edge of the view box. The second chevron is partly transparent, which sets it
// apart from the first.
juce::String makeBrandMarkSvg()
{
    // Two interlocking chevrons, the maker's initial, inside a ring.
    return svgDocument("0 0 20 20",
                       "  <circle cx=\"10\" cy=\"10\" r=\"8.9\" fill=\"none\" stroke=\"currentColor\" "
                       "stroke-width=\"1.3\"/>\n"
                       "  <path d=\"M5.2 5.6H7.4L10 11.7L12.6 5.6H14.8L10.9 14.6H9.1Z\" fill=\"white\"/>\n"
                       "  <path d=\"M7.9 5.6H9.1L10 7.8L10.9 5.6H12.1L10.6 9.2H9.4Z\" fill=\"white\" "
                       "fill-opacity=\"0.55\"/>\n");
}

juce::String makeSettingsIconSvg()
{
    // Eight teeth with flat tops around a ring, and the axle hole.
    constexpr int teeth = 8;
    // The stroke adds 0.85 outside the outer radius, so the teeth reach 11.05 of the 12 units
    // available.
    constexpr float outer = 10.2f, inner = 7.7f, centre = 12.0f;
    const auto step = juce::MathConstants<float>::twoPi / static_cast<float>(teeth);
    const auto at = [](float radius, float angle)
    { return point(centre + radius * std::cos(angle), centre + radius * std::sin(angle)); };

    juce::String gear;
    for (int tooth = 0; tooth < teeth; ++tooth)
    {
        const auto a = step * static_cast<float>(tooth);
        // Four points make a tooth: base, two tips, base. With a step of 45 degrees, tooth 0 has
        // its base at -13.5 and 13.5 degrees and its flat top between -7.65 and 7.65. The leading
        // L of the next tooth draws the straight valley up to 31.5 degrees. The first point alone
        // uses M, which keeps the gear one closed outline.
        gear << (tooth == 0 ? "M" : "L") << at(inner, a - 0.30f * step) << "L" << at(outer, a - 0.17f * step)
             << "L" << at(outer, a + 0.17f * step) << "L" << at(inner, a + 0.30f * step);
    }
    // Closing the path draws the last valley, from the eighth tooth back to the first.
    gear << "Z";

    return svgDocument("0 0 24 24", "  <path d=\"" + gear +
                                        "\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.7\" "
                                        "stroke-linejoin=\"round\"/>\n"
                                        "  <circle cx=\"12\" cy=\"12\" r=\"3.1\" fill=\"none\" "
                                        "stroke=\"currentColor\" stroke-width=\"1.7\"/>\n");
}
} // namespace Vectors

/*
 * Runs a processor and its editor in a desktop window, feeds them mouse events, MIDI and parameter
 * values, and draws the editor into images for comparison. SetUp redirects HOME, prepares the
 * processor and opens the editor; TearDown closes and restores in the reverse order. Click
 * positions are in editor coordinates and are converted for the window's peer, so callers need not
 * allow for zoom or a host window. The drawing methods differ in their route: the editor alone, a
 * renderer that bypasses cached pictures, or the host window.
 */
#include "EditorTestSupport.h"

#include "editor/EditorPreferences.h"

#include <cstdlib>

namespace EditorTesting
{
// The area is measured in this window's coordinates, which applies the child's transform; the
// child's own width would ignore the zoom. At 125 %, 890 x 310 becomes 1112.5 x 387.5 and is
// rounded outwards to 1113 x 388.
void HostWindow::childBoundsChanged(juce::Component* child)
{
    setSize(getLocalArea(child, child->getLocalBounds()).getWidth(),
            getLocalArea(child, child->getLocalBounds()).getHeight());
}

void HostWindow::hold(juce::Component& editor)
{
    addAndMakeVisible(editor);
    // The editor got its size before it had this parent, so the window is fitted to it once by
    // hand.
    childBoundsChanged(&editor);
}

void EditorFixture::SetUp()
{
    home = std::make_unique<zoro::test::ScratchFolder>("zororeva-vevu-editor-home");
    ASSERT_TRUE(home->get().isDirectory());
    previousHome = juce::SystemStats::getEnvironmentVariable("HOME", {});
    // This must come before openEditor(), because the editor takes up its saved preferences when
    // it opens.
    setenv("HOME", home->get().getFullPathName().toRawUTF8(), 1);

    processor.setPlayConfigDetails(2, 2, 48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    openEditor();
}

void EditorFixture::TearDown()
{
    // The editor closes while HOME still points to the scratch folder, so a save made on closing
    // would land there too.
    closeEditor();
    processor.releaseResources();
    setenv("HOME", previousHome.toRawUTF8(), 1);
    home.reset();
}

juce::File EditorFixture::preferencesFile() const
{
    const auto file = zoro::getEditorPreferencesFile();
    EXPECT_TRUE(file.isAChildOf(home->get())) << file.getFullPathName();
    return file;
}

void EditorFixture::openEditor()
{
    // Without this, createEditorIfNeeded() would return the editor that is still active instead of
    // building a new one.
    closeEditor();
    editor.reset(dynamic_cast<ZororevaVevuAudioProcessorEditor*>(processor.createEditorIfNeeded()));
    ASSERT_NE(editor, nullptr);

    auto& window = inHostWindow ? static_cast<juce::Component&>(hostWindow) : *editor;
    if (inHostWindow)
        hostWindow.hold(*editor);

    window.setTopLeftPosition(40, 40);
    window.setVisible(true);
    // On reopening, a host window is already on the desktop, while a new editor without one is
    // not.
    if (!window.isOnDesktop())
        window.addToDesktop(0);
}

void EditorFixture::closeEditor()
{
    // As a host does: the processor lets go of its active editor before the editor is deleted.
    if (editor != nullptr)
        processor.editorBeingDeleted(editor.get());
    editor.reset();
}

zoro::EditorFrameCache& EditorFixture::frameCache()
{
    auto* cache = dynamic_cast<zoro::EditorFrameCache*>(editor->getCachedComponentImage());
    if (cache == nullptr)
        throw std::runtime_error("the editor has no frame cache");
    return *cache;
}

// Only direct children are searched. A missing one throws, because the result is a reference;
// GoogleTest reports the exception as a test failure.
juce::Component& EditorFixture::child(const char* componentId)
{
    auto* found = editor->findChildWithID(componentId);
    if (found == nullptr)
        throw std::runtime_error(std::string("no child with ID ") + componentId);
    return *found;
}

juce::Button& EditorFixture::button(const char* componentId)
{
    auto* found = dynamic_cast<juce::Button*>(&child(componentId));
    if (found == nullptr)
        throw std::runtime_error(std::string("not a button: ") + componentId);
    return *found;
}

juce::Label& EditorFixture::labelAfter(const char* componentId)
{
    // For the last child, index + 1 is out of range and gives null, which ends in the exception
    // below.
    const auto index = editor->getIndexOfChildComponent(&child(componentId));
    auto* label = dynamic_cast<juce::Label*>(editor->getChildComponent(index + 1));
    if (label == nullptr)
        throw std::runtime_error(std::string("no label after ") + componentId);
    return *label;
}

IOLevelMeterComponent& EditorFixture::meter()
{
    for (auto* component : editor->getChildren())
        if (auto* found = dynamic_cast<IOLevelMeterComponent*>(component))
            return *found;

    throw std::runtime_error("the editor has no level meter");
}

GainReductionMeterComponent& EditorFixture::gainReductionMeter()
{
    for (auto* component : editor->getChildren())
        if (auto* found = dynamic_cast<GainReductionMeterComponent*>(component))
            return *found;

    throw std::runtime_error("the editor has no gain reduction meter");
}

void EditorFixture::clickAt(juce::Point<int> editorPosition)
{
    auto* peer = editor->getPeer();
    ASSERT_NE(peer, nullptr);

    // A second apart, so that no two clicks count as a double click.
    nextEventTimeMs += 1000;
    // With the editor at 200 % in the host window, editor point (100, 50) becomes (200, 100) here.
    const auto position =
        editor->getTopLevelComponent()->getLocalPoint(editor.get(), editorPosition.toFloat());
    const auto send = [&](juce::ModifierKeys modifiers, juce::int64 time)
    {
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, time);
    };

    // A move without a button puts the pointer over the target before the press. The first click
    // sends its three events at 2000, 2010 and 2020 ms.
    send({}, nextEventTimeMs);
    send(juce::ModifierKeys::leftButtonModifier, nextEventTimeMs + 10);
    send({}, nextEventTimeMs + 20);
}

void EditorFixture::click(juce::Component& component)
{
    // The event goes to whatever lies at this point, so the component must be visible and
    // uncovered.
    clickAt(editor->getLocalArea(&component, component.getLocalBounds()).getCentre());
}

void EditorFixture::processBlock(const juce::MidiBuffer& midi)
{
    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    auto messages = midi;
    processor.processBlock(buffer, messages);
}

float EditorFixture::parameterValue(const char* parameterId) const
{
    return processor.apvts.getRawParameterValue(parameterId)->load();
}

void EditorFixture::setParameterValue(const char* parameterId, float plainValue)
{
    auto* parameter = processor.apvts.getParameter(parameterId);
    // The parameter is set in the range 0 to 1, while plainValue is in the parameter's own units.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

juce::Image EditorFixture::snapshot()
{
    juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    editor->paintEntireComponent(g, true);
    return image;
}

juce::Image EditorFixture::freshDrawing(float scale)
{
    const auto pixels = zoro::devicePixelBounds(editor->getLocalBounds(), scale);
    juce::Image image(juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true,
                      juce::SoftwareImageType());
    DirectRenderer renderer(image);
    juce::Graphics g(renderer);
    g.addTransform(juce::AffineTransform::scale(scale));
    editor->paintEntireComponent(g, true);
    return image;
}

juce::Image EditorFixture::hostSnapshot()
{
    // Scale 1 fits every zoom, as the editor's transform already enlarges it within the window.
    return hostWindow.createComponentSnapshot(hostWindow.getLocalBounds(), true, 1.0f);
}

int countDifferingPixels(const juce::Image& a, const juce::Image& b)
{
    // Returning the larger area makes a size mismatch count as a difference and keeps the loop
    // below within both images.
    if (a.getBounds() != b.getBounds())
        return std::max(a.getWidth() * a.getHeight(), b.getWidth() * b.getHeight());

    auto differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    return differing;
}

bool runMessageLoopUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);

    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }

    return true;
}
} // namespace EditorTesting

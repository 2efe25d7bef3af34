#include "EditorTestSupport.h"

namespace EditorTesting
{
void EditorFixture::SetUp()
{
    processor.setPlayConfigDetails(2, 2, 48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    openEditor();
}

void EditorFixture::TearDown()
{
    closeEditor();
    processor.releaseResources();
}

void EditorFixture::openEditor()
{
    closeEditor();
    editor.reset(dynamic_cast<ZororevaVevuAudioProcessorEditor*>(processor.createEditorIfNeeded()));
    ASSERT_NE(editor, nullptr);
    editor->setTopLeftPosition(40, 40);
    editor->setVisible(true);
    editor->addToDesktop(0);
}

void EditorFixture::closeEditor()
{
    // As a host does: the processor lets go of its active editor before the editor is deleted.
    if (editor != nullptr)
        processor.editorBeingDeleted(editor.get());
    editor.reset();
}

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

void EditorFixture::clickAt(juce::Point<int> editorPosition)
{
    auto* peer = editor->getPeer();
    ASSERT_NE(peer, nullptr);

    // A second apart, so that no two clicks count as a double click.
    nextEventTimeMs += 1000;
    const auto position = editorPosition.toFloat();
    const auto send = [&](juce::ModifierKeys modifiers, juce::int64 time)
    {
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, time);
    };

    send({}, nextEventTimeMs);
    send(juce::ModifierKeys::leftButtonModifier, nextEventTimeMs + 10);
    send({}, nextEventTimeMs + 20);
}

void EditorFixture::click(juce::Component& component)
{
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

bool runMessageLoopUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }

    return true;
}
} // namespace EditorTesting

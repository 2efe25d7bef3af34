/*
 * Opens, paints and destroys editors over and over while a second thread keeps the processor busy,
 * then compares the process's memory with a reading taken after a warm-up. It exercises the state
 * that editor and audio thread share, such as the learn target, and would show editors that are
 * not freed.
 */
#include "EditorTestSupport.h"

#include <atomic>
#include <thread>
#include <unistd.h>

namespace
{
// Resident memory of this process in bytes.
long residentBytes()
{
    long pages = 0, resident = 0;
    if (auto* statm = std::fopen("/proc/self/statm", "r"))
    {
        // The second number in statm is the resident size in pages, hence the multiplication by
        // the page size. If the file can't be opened or read, the result is 0.
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

TEST(EditorLifetime, OpensAndClosesManyTimesWhileTheProcessorRuns)
{
    ZororevaVevuAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, 256);
    processor.prepareToPlay(48000.0, 256);

    // The audio thread keeps processing music and controller moves throughout.
    std::atomic<bool> running{true};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            for (int block = 0; running.load(); ++block)
            {
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample(channel, i,
                                         0.5f * std::sin(0.05f * static_cast<float>(block * 256 + i)));
                midi.clear();
                // Controllers 20, 21 and 22 take turns while the value runs through 0 to 127:
                // block 130 sends controller 21 with value 2. The buffer is cleared first so that
                // events don't pile up.
                midi.addEvent(juce::MidiMessage::controllerEvent(1, 20 + block % 3, block % 128), 0);
                processor.processBlock(buffer, midi);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });

    constexpr int warmUpRounds = 15;
    constexpr int rounds = 60;
    long baseline = 0;

    for (int round = 0; round < rounds; ++round)
    {
        // The first 15 rounds absorb memory that is allocated once and kept, so only the 45 that
        // follow are measured.
        if (round == warmUpRounds)
            baseline = residentBytes();

        // Runs from -1 to 5, so editors open with nothing armed and with each of the six knobs
        // armed, while controllers are arriving.
        processor.midiLearnTarget.store(round % 7 - 1);
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        ASSERT_NE(dynamic_cast<ZororevaVevuAudioProcessorEditor*>(editor.get()), nullptr);

        // Long enough for the refresh and meter timers to fire and an update check to start.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(40);
        juce::Image image(juce::Image::ARGB, 890, 310, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        editor->paintEntireComponent(g, true);

        // The processor has to forget the editor before it is destroyed, or its active editor
        // would dangle.
        processor.editorBeingDeleted(editor.get());
        editor.reset();
        EXPECT_EQ(processor.getActiveEditor(), nullptr);
    }

    // Each editor holds about 2 MB (its layer cache among them); leaking them would show here.
    const auto growth = residentBytes() - baseline;
    // Forty-five leaked editors would add about 90 MB, far above the 12 MB allowed for ordinary
    // variation.
    EXPECT_LT(growth, 12L * 1024 * 1024)
        << "grew by " << growth << " bytes over " << rounds - warmUpRounds << " editors";

    // The audio thread is stopped and joined before the resources are released, so no block can
    // run on a released processor.
    running.store(false);
    audio.join();
    processor.releaseResources();
}
} // namespace

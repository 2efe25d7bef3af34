// Replays the inputs of a fuzz target's corpus (every file below the folders or files given), so that
// each input a fuzzing run kept, and each crash it found, stays a regression test of the normal build.
#include "FuzzTarget.h"

#include <juce_core/juce_core.h>

#include <cstdio>

int main(int argc, char** argv)
{
    int inputs = 0;
    for (int i = 1; i < argc; ++i)
    {
        const juce::File location(juce::File::getCurrentWorkingDirectory().getChildFile(argv[i]));
        juce::Array<juce::File> files;
        if (location.isDirectory())
            files = location.findChildFiles(juce::File::findFiles, true);
        else if (location.existsAsFile())
            files.add(location);
        else
        {
            std::fprintf(stderr, "replay: no such file or folder: %s\n", argv[i]);
            return 2;
        }

        files.sort();
        for (const auto& file : files)
        {
            juce::MemoryBlock data;
            if (!file.loadFileAsData(data))
            {
                std::fprintf(stderr, "replay: cannot read %s\n", file.getFullPathName().toRawUTF8());
                return 2;
            }
            LLVMFuzzerTestOneInput(static_cast<const std::uint8_t*>(data.getData()), data.getSize());
            ++inputs;
        }
    }
    finishFuzzing();
    std::printf("replayed %d inputs\n", inputs);
    return inputs > 0 ? 0 : 1;
}

#include "Rendering.h"
#include "PluginUnderTest.h"

#include "plugin/FactoryPresets.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

using namespace zoro;

namespace
{
juce::String optionValue(const juce::StringArray& args, const juce::String& option,
                         const juce::String& fallback = {})
{
    const auto index = args.indexOf(option);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
}

int fail(const juce::String& message)
{
    std::cerr << "zoro-host-validator: " << message << std::endl;
    return 1;
}

bool readAudio(const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate,
               juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName();
        return false;
    }
    audio.setSize((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&audio, 0, (int)reader->lengthInSamples, 0, true, true);
    sampleRate = reader->sampleRate;
    return true;
}

bool writeAudio(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), sampleRate, (unsigned int)audio.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

const ParameterSpec* specFor(const juce::String& id)
{
    for (const auto& spec : kParameters)
        if (id == spec.id)
            return &spec;
    return nullptr;
}
// The arguments after the command that are not options or option values (every option takes a value).
juce::StringArray positionalArguments(const juce::StringArray& args)
{
    juce::StringArray positional;
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i].startsWith("--"))
            ++i;
        else
            positional.add(args[i]);
    }
    return positional;
}

// Reads the first two of the files named, relative to the working folder.
bool readFirstTwo(const juce::StringArray& files, juce::AudioBuffer<float>& first, double& firstRate,
                  juce::AudioBuffer<float>& second, double& secondRate, juce::String& error)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    return readAudio(cwd.getChildFile(files[0]), first, firstRate, error) &&
           readAudio(cwd.getChildFile(files[1]), second, secondRate, error);
}
} // namespace

int runRender(const juce::StringArray& args)
{
    const auto positional = positionalArguments(args);
    if (positional.size() != 2)
        return fail("render needs INPUT and OUTPUT");

    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    juce::String error;
    if (!readAudio(juce::File::getCurrentWorkingDirectory().getChildFile(positional[0]), audio, sampleRate,
                   error))
        return fail(error);

    const auto blockSize = optionValue(args, "--block-size", "512").getIntValue();
    if (blockSize < 1)
        return fail("bad block size");

    PluginHostHarness::Host host;
    const auto vst3 = optionValue(args, "--vst3");
    auto found = vst3.isNotEmpty() ? host.findVst3(juce::File(vst3), error)
                                   : host.findLv2(juce::File(optionValue(args, "--lv2")).getParentDirectory(),
                                                  optionValue(args, "--lv2-uri"), error);
    if (!found)
        return fail(error);

    auto instance = host.create(*found, sampleRate, blockSize, error);
    if (instance == nullptr)
        return fail(error);
    const auto channels =
        audio.getNumChannels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    if (!PluginHostHarness::setMainLayout(*instance, channels))
        return fail(found->formatName + " refuses " + juce::String(audio.getNumChannels()) + " channels");

    if (const auto preset = optionValue(args, "--preset"); preset.isNotEmpty())
    {
        int index = preset.containsOnly("0123456789") ? preset.getIntValue() : -1;
        for (int i = 0; i < kNumFactoryPresets && index < 0; ++i)
            if (preset.equalsIgnoreCase(kFactoryPresets[(size_t)i].name))
                index = i;
        if (index < 0 || index >= kNumFactoryPresets)
            return fail("unknown preset " + preset);
        for (const auto& [id, value] : kFactoryPresets[(size_t)index].values)
            setOwnParameter(*instance, *specFor(id), value);
    }

    for (int i = 1; i + 1 < args.size(); ++i)
    {
        if (args[i] != "--set")
            continue;
        const auto assignment = args[++i];
        const auto* spec = specFor(assignment.upToFirstOccurrenceOf("=", false, false));
        if (spec == nullptr ||
            !setOwnParameter(*instance, *spec,
                             assignment.fromFirstOccurrenceOf("=", false, false).getFloatValue()))
            return fail("cannot set " + assignment);
    }

    // Hosts deliver parameter values with the next processing call; one empty call hands them over, and a
    // second prepare makes the processor start from them as the render tool's processor does.
    instance->prepareToPlay(sampleRate, blockSize);
    juce::AudioBuffer<float> empty(audio.getNumChannels(), 0);
    juce::MidiBuffer midi;
    instance->processBlock(empty, midi);
    instance->releaseResources();
    instance->prepareToPlay(sampleRate, blockSize);

    PluginHostHarness::processInBlocks(*instance, audio, blockSize);
    instance->releaseResources();

    if (!writeAudio(juce::File::getCurrentWorkingDirectory().getChildFile(positional[1]), audio, sampleRate))
        return fail("cannot write " + positional[1]);
    return 0;
}

int runMakeSignal(const juce::StringArray& args)
{
    if (args.size() < 2)
        return fail("make-signal needs OUTPUT");

    const auto rate = optionValue(args, "--rate", "48000").getDoubleValue();
    const auto seconds = optionValue(args, "--seconds", "4").getDoubleValue();
    const auto channels = optionValue(args, "--channels", "2").getIntValue();
    if (rate < 8000.0 || seconds <= 0.0 || (channels != 1 && channels != 2))
        return fail("bad rate, length or channel count");

    const auto audio = makeProgramme(channels, (int)(rate * seconds), rate, 42);
    if (!writeAudio(juce::File::getCurrentWorkingDirectory().getChildFile(args[1]), audio, rate))
        return fail("cannot write " + args[1]);
    return 0;
}

int runJoin(const juce::StringArray& args)
{
    const auto files = positionalArguments(args);
    if (files.size() != 3)
        return fail("join needs LEFT RIGHT OUTPUT");

    juce::AudioBuffer<float> left, right;
    double rateLeft = 0.0, rateRight = 0.0;
    juce::String error;
    if (!readFirstTwo(files, left, rateLeft, right, rateRight, error))
        return fail(error);
    if (left.getNumChannels() != 1 || right.getNumChannels() != 1 || rateLeft != rateRight ||
        left.getNumSamples() != right.getNumSamples())
        return fail("join needs two mono files of one rate and length");

    juce::AudioBuffer<float> stereo(2, left.getNumSamples());
    stereo.copyFrom(0, 0, left, 0, 0, left.getNumSamples());
    stereo.copyFrom(1, 0, right, 0, 0, right.getNumSamples());
    if (!writeAudio(juce::File::getCurrentWorkingDirectory().getChildFile(files[2]), stereo, rateLeft))
        return fail("cannot write " + files[2]);
    return 0;
}

int runCompare(const juce::StringArray& args)
{
    const auto files = positionalArguments(args);
    if (files.size() != 2)
        return fail("compare needs two files");

    juce::AudioBuffer<float> a, b;
    double rateA = 0.0, rateB = 0.0;
    juce::String error;
    if (!readFirstTwo(files, a, rateA, b, rateB, error))
        return fail(error);

    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples() || rateA != rateB)
        return fail("the files differ in channels, length or rate");

    // With --settle, samples from that time on may differ by up to --tolerance (linear); before it, freely.
    const auto settleSeconds = optionValue(args, "--settle", "-1").getDoubleValue();
    const auto settleSample = settleSeconds < 0.0 ? a.getNumSamples() : (int)(settleSeconds * rateA);
    const auto tolerance = optionValue(args, "--tolerance", "0").getFloatValue();

    float largest = 0.0f, largestSettled = 0.0f;
    int differing = 0, firstDifference = -1;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const auto difference = std::abs(a.getSample(channel, i) - b.getSample(channel, i));
            if (a.getSample(channel, i) != b.getSample(channel, i))
            {
                ++differing;
                firstDifference = firstDifference < 0 ? i : juce::jmin(firstDifference, i);
            }
            largest = juce::jmax(largest, difference);
            if (i >= settleSample)
                largestSettled = juce::jmax(largestSettled, difference);
        }

    std::cout << differing << " of " << a.getNumChannels() * a.getNumSamples()
              << " samples differ; largest difference " << largest;
    if (firstDifference >= 0)
        std::cout << ", first at " << firstDifference / rateA << " s";
    if (settleSample < a.getNumSamples())
        std::cout << "; from " << settleSeconds << " s on, largest " << largestSettled << " (tolerance "
                  << tolerance << ")";
    std::cout << std::endl;

    if (settleSample < a.getNumSamples())
        return largestSettled <= tolerance ? 0 : 1;
    return differing == 0 ? 0 : 1;
}

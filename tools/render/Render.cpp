/*
 * Renders one file block by block through a processor of its own and records the outcome in the
 * job. open() builds the chain of input, output, processor and buffers, and run() depends on all
 * of it, so run() may follow only an open() that returned true. Each block is read, processed in
 * place, measured if asked for, and written; the output is committed after the last one. Failure
 * or a stop request leaves run() before the commit succeeds.
 */
#include "Render.h"
#include "ProcessorSetup.h"

#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;

// A steady clock, so changes to the system time do not distort the measurements.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}
} // namespace

FileRender::FileRender(FileJob& jobToRender, const RenderSettings& renderSettings)
    : job(jobToRender), settings(renderSettings)
{
}

FileRender::~FileRender() = default;

void FileRender::fail(const juce::String& error)
{
    job.status = FileJob::Status::failed;
    job.error = error;
}

bool FileRender::open()
{
    auto opened = openAudioInput(job.input);
    if (opened.input == nullptr)
    {
        fail("INPUT '" + job.input.getFullPathName() + "' " + opened.error);
        return false;
    }
    input = std::move(opened.input);
    job.numChannels = input->getNumChannels();
    job.sampleRate = input->getSampleRate();
    // A negative length means the input does not know it, and expectedSeconds keeps its earlier
    // value. 441000 frames at 44100 Hz give 10 s.
    if (input->getPromisedLength() >= 0)
        job.expectedSeconds = (double)input->getPromisedLength() / job.sampleRate;

    output = std::make_unique<OutputFile>(job.output);
    if (const auto created = output->open(job.sampleRate, job.numChannels); created.failed())
    {
        fail(created.getErrorMessage());
        return false;
    }

    // The processor runs message-thread timers, so it is made here, on the message thread.
    processor.reset(createPluginFilter());
    if (const auto prepared = prepareProcessor(*processor, settings.presetIndex, settings.parameters,
                                               job.numChannels, job.sampleRate, settings.blockSize);
        prepared.failed())
    {
        fail("INPUT '" + job.input.getFullPathName() + "': " + prepared.getErrorMessage());
        return false;
    }

    // Sized for the largest block here, so run() can reuse the same memory for each one.
    buffer.setSize(job.numChannels, settings.blockSize);
    if (settings.measureLoudness)
    {
        // run() tests this pointer, not the setting, so the meter and the unprocessed buffer have
        // to be set up together.
        loudness = std::make_unique<LoudnessMeter>(job.numChannels, job.sampleRate, settings.blockSize);
        unprocessed.setSize(job.numChannels, settings.blockSize);
    }
    return true;
}

void FileRender::run(const std::atomic<bool>& stopRequested)
{
    juce::MidiBuffer midi;
    const auto start = Clock::now();

    for (;;)
    {
        // Looked at once per block, so a stop takes effect after the block in progress.
        if (stopRequested.load())
        {
            job.status = FileJob::Status::interrupted;
            return;
        }

        const auto numSamples = input->read(buffer, settings.blockSize);
        if (numSamples < 0)
            return fail("INPUT '" + job.input.getFullPathName() + "' " + input->getError());
        if (numSamples == 0)
            break;

        // A view of the first numSamples samples, so the last, shorter block needs no allocation.
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), job.numChannels, numSamples);
        // processBlock overwrites the block, so the input has to be copied before it for the
        // loudness comparison.
        if (loudness != nullptr)
            for (int channel = 0; channel < job.numChannels; ++channel)
                unprocessed.copyFrom(channel, 0, block, channel, 0, numSamples);

        midi.clear();
        const auto processStart = Clock::now();
        processor->processBlock(block, midi);
        job.processorSeconds += secondsSince(processStart);

        if (loudness != nullptr)
            loudness->add(unprocessed, block, numSamples);
        if (!output->write(block, numSamples))
            return fail(output->writeFailure());

        job.numFrames += numSamples;
        // Relaxed order is enough: other threads read this number alone and infer nothing from it
        // about the rest of the job.
        framesDone.store(job.numFrames, std::memory_order_relaxed);
    }
    // Taken before the commit, so the time spent finishing the output file is not counted. A
    // render that fails or stops earlier leaves it unset.
    job.renderSeconds = secondsSince(start);

    if (const auto committed = output->commit(); committed.failed())
        return fail(committed.getErrorMessage());

    // Set only once the commit has succeeded, so a rendered status means the output is in place.
    job.status = FileJob::Status::rendered;
    if (loudness != nullptr)
    {
        const auto figures = loudness->figures();
        job.inputLoudness = figures.input;
        job.outputLoudness = figures.output;
    }
}

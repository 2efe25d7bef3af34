/*
 * Plays a buffer into another JACK client and records what comes back, sample-aligned with the
 * playback. playAndRecord opens the client and sizes a Take, runTake registers ports, connects
 * them and arms the take, and processTake then does the copying on JACK's thread until the
 * recording is full. The two threads meet only in the atomics armed and finished and the xrun
 * count. The Take must stay alive until the client is closed, since the callbacks hold a pointer
 * to it.
 */
#include "JackTake.h"

#include <jack/jack.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
constexpr const char* kClientName = "zoro-probe";

// Shared between the JACK process thread and the main thread. The buffers are sized before the client is
// activated; the process callback only copies samples and moves atomics.
struct Take
{
    const juce::AudioBuffer<float>* input = nullptr;
    juce::AudioBuffer<float> recording;
    std::vector<jack_port_t*> outputs, inputs;

    std::atomic<bool> armed{false};
    std::atomic<bool> finished{false};
    std::atomic<int> xruns{0};
    bool running = false; // process thread only
    int position = 0;     // process thread only: samples played and recorded so far
};

// Runs once per JACK cycle and must not block or allocate. Outside a take it still writes zeros,
// as a JACK output buffer is not cleared for the client.
int processTake(jack_nframes_t numFrames, void* data)
{
    auto& take = *static_cast<Take*>(data);
    const auto frames = (int)numFrames;
    const auto inputLength = take.input->getNumSamples();
    const auto recordLength = take.recording.getNumSamples();

    // armed stays true after the take, so finished is tested too, or the take would start again
    // and overwrite the recording.
    if (!take.running && take.armed.load() && !take.finished.load())
    {
        take.running = true;
        take.position = 0;
    }

    for (size_t channel = 0; channel < take.outputs.size(); ++channel)
    {
        auto* out = static_cast<float*>(jack_port_get_buffer(take.outputs[channel], numFrames));
        const auto* in = static_cast<const float*>(jack_port_get_buffer(take.inputs[channel], numFrames));
        for (int i = 0; i < frames; ++i)
        {
            const auto index = take.position + i;
            // Past the end of the input the output is silence, while recording goes on through the
            // tail.
            out[i] = take.running && index < inputLength ? take.input->getSample((int)channel, index) : 0.0f;
            if (take.running && index < recordLength)
                take.recording.setSample((int)channel, index, in[i]);
        }
    }

    if (take.running)
    {
        take.position += frames;
        // With 256 frames per cycle and 1000 samples to record, position reaches 1024 in the
        // fourth cycle and the take ends. The index check above has dropped the last 24 frames.
        if (take.position >= recordLength)
        {
            take.running = false;
            // Set after the last sample is stored, so the main thread finds a complete recording
            // once it sees the flag.
            take.finished = true;
        }
    }
    return 0;
}

int countXrun(void* data)
{
    auto& take = *static_cast<Take*>(data);
    // Counts only during the take: dropouts while ports are being connected do no harm to the
    // recording.
    if (take.armed.load() && !take.finished.load())
        ++take.xruns;
    return 0;
}

// Ports are numbered from 1, so channel 0 goes to in_1 and comes back from out_1. Stops at the
// first failure and returns its reason; an empty string means success.
juce::String connectAll(jack_client_t* client, const Take& take, const juce::String& target)
{
    for (size_t channel = 0; channel < take.outputs.size(); ++channel)
    {
        const auto number = juce::String(channel + 1);
        const juce::String ourOut = jack_port_name(take.outputs[channel]);
        const juce::String ourIn = jack_port_name(take.inputs[channel]);
        const auto theirIn = target + ":in_" + number;
        const auto theirOut = target + ":out_" + number;
        if (jack_connect(client, ourOut.toRawUTF8(), theirIn.toRawUTF8()) != 0)
            return "cannot connect " + ourOut + " to " + theirIn;
        if (jack_connect(client, theirOut.toRawUTF8(), ourIn.toRawUTF8()) != 0)
            return "cannot connect " + theirOut + " to " + ourIn;
    }
    return {};
}

juce::String runTake(jack_client_t* client, Take& take, const juce::String& target, double timeoutSeconds)
{
    for (int channel = 0; channel < take.recording.getNumChannels(); ++channel)
    {
        const auto number = juce::String(channel + 1);
        take.outputs.push_back(jack_port_register(client, ("out_" + number).toRawUTF8(),
                                                  JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
        take.inputs.push_back(jack_port_register(client, ("in_" + number).toRawUTF8(),
                                                 JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        if (take.outputs.back() == nullptr || take.inputs.back() == nullptr)
            return "cannot register the probe's JACK ports";
    }

    // The callbacks have to be set before activation, and ports can be connected only after it.
    if (jack_set_process_callback(client, processTake, &take) != 0 ||
        jack_set_xrun_callback(client, countXrun, &take) != 0 || jack_activate(client) != 0)
        return "cannot activate the probe's JACK client";

    auto error = connectAll(client, take, target);
    if (error.isEmpty())
    {
        // JACK applies new connections between cycles; a few cycles later the graph is settled.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        take.armed = true;

        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0;
        while (!take.finished.load() && juce::Time::getMillisecondCounterHiRes() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!take.finished.load())
            error =
                "the take did not finish within " + juce::String(timeoutSeconds) + " s (is JACK running?)";
    }

    // Also reached after a timeout or a failed connection: it stops the callback before the caller
    // touches the recording.
    jack_deactivate(client);
    return error;
}
} // namespace

TakeResult playAndRecord(const AudioFile& input, const juce::String& targetClient, double tailSeconds,
                         double timeoutSeconds)
{
    TakeResult result;
    jack_status_t status{};
    auto* client = jack_client_open(kClientName, JackNoStartServer, &status);
    if (client == nullptr)
    {
        result.error = "cannot open a JACK client (status 0x" + juce::String::toHexString((int)status) + ")";
        return result;
    }

    const auto sampleRate = (double)jack_get_sample_rate(client);
    // The samples are passed on without resampling, so a different rate would change pitch and
    // length.
    if (sampleRate != input.sampleRate)
    {
        jack_client_close(client);
        result.error = "JACK runs at " + juce::String(sampleRate) + " Hz, the input is at " +
                       juce::String(input.sampleRate) + " Hz";
        return result;
    }

    Take take;
    take.input = &input.audio;
    take.recording.setSize(input.audio.getNumChannels(),
                           input.audio.getNumSamples() + (int)(tailSeconds * sampleRate));
    // setSize leaves the samples undefined. Clearing makes the part a broken-off take never
    // reached silent.
    take.recording.clear();

    result.error = runTake(client, take, targetClient, timeoutSeconds);
    jack_client_close(client);

    // Moved only after the client is closed, when no callback can still write to it. It is filled
    // in even when error is set.
    result.recording.audio = std::move(take.recording);
    result.recording.sampleRate = sampleRate;
    result.xruns = take.xruns.load();
    return result;
}

#include "OutputFile.h"

namespace
{
// The framework's WAV writer writes to a stream it owns; this one hands everything on to the file, which
// outlives it and checks every write. The writer rewrites its header as it closes and asserts when it
// cannot seek; after a failed write the file is discarded anyway, so seeking then quietly does nothing.
class SafeFileStream final : public juce::OutputStream
{
public:
    explicit SafeFileStream(SafeOutputFile& destination) : file(destination) {}

    void flush() override {}
    bool setPosition(juce::int64 newPosition) override
    {
        return file.setPosition(newPosition) || file.hasFailed();
    }
    juce::int64 getPosition() override { return file.getPosition(); }
    bool write(const void* data, size_t numBytes) override { return file.write(data, numBytes); }

private:
    SafeOutputFile& file;
};
} // namespace

OutputFile::OutputFile(const juce::File& targetFile) : file(targetFile, "OUTPUT") {}

OutputFile::~OutputFile() = default;

juce::Result OutputFile::open(double sampleRate, int numChannels)
{
    if (const auto created = file.create(); created.failed())
        return created;

    constexpr int floatBits = 32;
    auto stream = std::make_unique<SafeFileStream>(file);
    writer.reset(juce::WavAudioFormat().createWriterFor(stream.get(), sampleRate, (unsigned int)numChannels,
                                                        floatBits, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail("cannot write " + file.describe() + " as a WAV file at " +
                                  juce::String(sampleRate) + " Hz");
    stream.release();
    return juce::Result::ok();
}

bool OutputFile::write(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    return writer->writeFromAudioSampleBuffer(buffer, 0, numSamples);
}

juce::String OutputFile::writeFailure() const
{
    return "cannot write " + file.describe() + " (" + file.writeError() + "); it was left as it was";
}

juce::Result OutputFile::commit()
{
    writer.reset();
    return file.commit();
}

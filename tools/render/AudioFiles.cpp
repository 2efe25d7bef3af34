/*
 * Checks an audio file before it is rendered, and puts the rendered audio in the target's place in
 * one step. openInputFile() goes from the path to the stream to the decoded header and hands out a
 * reader only when every check has passed. OutputFile must be used in order: open(), write() for
 * each block, then commit() once. The audio goes to the temporary file until commit() has closed
 * it, read its header back and moved it over the target. write() and commit() use the writer
 * without a null check, so they need an open() that succeeded.
 */
#include "AudioFiles.h"

#include <cmath>
#include <sys/stat.h>

namespace
{
juce::String quoted(const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}

juce::String seconds(double value)
{
    return juce::String(value, 1) + " s";
}

// WAV and AIFF store plain frames, so the header's length must fit in the file. A truncated download
// would otherwise come out padded with silence, and a damaged header could ask for hours of it.
juce::String checkUncompressedLength(const juce::AudioFormatReader& reader, const juce::File& file)
{
    const auto name = reader.getFormatName();
    // Compressed formats such as FLAC pass with an empty string, which means no error: their file
    // size says nothing exact about their length.
    if (name != juce::WavAudioFormat().getFormatName() && name != juce::AiffAudioFormat().getFormatName())
        return {};

    // 16-bit stereo takes 2 * 2 = 4 bytes a frame, so a file of 4,000,044 bytes holds at most
    // 1,000,011 frames. The header's own bytes are counted as audio, so the limit errs slightly on
    // the generous side.
    const auto bytesPerFrame = (juce::int64)reader.numChannels * (juce::int64)(reader.bitsPerSample / 8);
    const auto fileSize = file.getSize();
    // The zero test comes first, because a sample size below 8 bits gives 0 bytes a frame and the
    // division would fail.
    if (bytesPerFrame <= 0 || reader.lengthInSamples <= fileSize / bytesPerFrame)
        return {};

    return "INPUT " + quoted(file) + " is truncated or damaged: its header promises " +
           seconds((double)reader.lengthInSamples / reader.sampleRate) +
           " of audio, the file holds at most " +
           seconds((double)(fileSize / bytesPerFrame) / reader.sampleRate);
}

// The file a chain of symbolic links ends at, so a render through a link replaces what it points to.
juce::File followLinks(juce::File file)
{
    constexpr int maximumLinks = 40; // as the kernel allows
    // The count ends a circle of links that point at each other. After the last step the file
    // reached so far is returned, link or not.
    for (int i = 0; i < maximumLinks && file.isSymbolicLink(); ++i)
        file = file.getLinkedTarget();
    return file;
}

// A device, pipe or socket: renaming over it would replace the node itself.
bool isSpecialFile(const juce::File& file)
{
    struct stat status
    {
    };
    // stat() fails when nothing exists at the path, so a new OUTPUT counts as not special. Folders
    // are left out because both callers report them in words of their own.
    return ::stat(file.getFullPathName().toRawUTF8(), &status) == 0 && !S_ISREG(status.st_mode) &&
           !S_ISDIR(status.st_mode);
}
} // namespace

InputFile openInputFile(const juce::File& file, juce::AudioFormatManager& formats)
{
    auto fail = [](const juce::String& message)
    {
        InputFile failed;
        failed.error = message;
        return failed;
    };

    if (file.isDirectory())
        return fail("INPUT " + quoted(file) + " is a folder, not an audio file");
    if (!file.existsAsFile())
        return fail("INPUT " + quoted(file) + " does not exist");

    // This comes before the stream is opened, because opening a pipe that has no writer would
    // block.
    if (isSpecialFile(file))
        return fail("INPUT " + quoted(file) + " is a device, pipe or socket, not an audio file");

    auto stream = std::make_unique<juce::FileInputStream>(file);
    if (stream->failedToOpen())
        return fail("cannot read INPUT " + quoted(file) + ": " + stream->getStatus().getErrorMessage());
    if (stream->getTotalLength() <= 0)
        return fail("INPUT " + quoted(file) + " is empty");

    InputFile result;
    // The stream moves into the call, so nothing is left to close here when no registered format
    // recognises the content and null comes back.
    result.reader.reset(formats.createReaderFor(std::move(stream)));
    if (result.reader == nullptr)
        return fail(
            "INPUT " + quoted(file) +
            " is not an audio file this tool can read (WAV, AIFF, FLAC or Ogg Vorbis), or it is damaged");

    const auto& reader = *result.reader;
    if (reader.numChannels < 1)
        return fail("INPUT " + quoted(file) + " has no audio channels");
    if (reader.numChannels > 2)
        return fail("INPUT " + quoted(file) + " has " + juce::String(reader.numChannels) +
                    " channels; only mono and stereo files can be rendered");
    // NaN needs the isfinite() test, since NaN < 1.0 is false. The length check below divides by
    // this rate, so it must come after.
    if (!std::isfinite(reader.sampleRate) || reader.sampleRate < 1.0)
        return fail("INPUT " + quoted(file) + " has an invalid sample rate (" +
                    juce::String(reader.sampleRate) + " Hz)");

    const auto lengthError = checkUncompressedLength(reader, file);
    if (lengthError.isNotEmpty())
        return fail(lengthError);

    return result;
}

bool isSameFile(const juce::File& a, const juce::File& b)
{
    // Equal paths also match when the file does not exist, where stat() would fail and give false.
    if (a == b)
        return true;

    struct stat statA
    {
    };
    struct stat statB
    {
    };
    return ::stat(a.getFullPathName().toRawUTF8(), &statA) == 0 &&
           ::stat(b.getFullPathName().toRawUTF8(), &statB) == 0 && statA.st_dev == statB.st_dev &&
           statA.st_ino == statB.st_ino;
}

// target is declared before temporary, so it already holds the resolved path when the temporary
// file is placed beside it.
OutputFile::OutputFile(const juce::File& targetFile)
    : target(followLinks(targetFile)), temporary(target, juce::TemporaryFile::useHiddenFile)
{
}

juce::Result OutputFile::open(double sampleRate, int numChannels)
{
    const auto folder = target.getParentDirectory();
    if (target.isDirectory())
        return juce::Result::fail("OUTPUT " + quoted(target) + " is a folder; give a file name");
    if (isSpecialFile(target))
        return juce::Result::fail("OUTPUT " + quoted(target) +
                                  " is a device, pipe or socket; give a file name");
    if (!folder.exists())
        return juce::Result::fail("cannot write OUTPUT " + quoted(target) + ": the folder " + quoted(folder) +
                                  " does not exist");
    if (!folder.isDirectory())
        return juce::Result::fail("cannot write OUTPUT " + quoted(target) + ": " + quoted(folder) +
                                  " is not a folder");
    // Renaming over a file needs write access to its folder, not to the file, so without this test
    // a read-only target would be replaced.
    if (target.existsAsFile() && !target.hasWriteAccess())
        return juce::Result::fail("cannot write OUTPUT " + quoted(target) + ": the file is read-only");

    auto fileStream = std::make_unique<juce::FileOutputStream>(temporary.getFile());
    if (fileStream->failedToOpen())
        return juce::Result::fail("cannot write OUTPUT " + quoted(target) + ": cannot create a file in " +
                                  quoted(folder) + " (" + fileStream->getStatus().getErrorMessage() + ")");

    constexpr int floatBits = 32;
    // The writer owns the stream only once it has been created. On null, fileStream still closes
    // it; on success it is released below, so that it is not deleted twice.
    writer.reset(juce::WavAudioFormat().createWriterFor(fileStream.get(), sampleRate,
                                                        (unsigned int)numChannels, floatBits, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail("cannot write OUTPUT " + quoted(target) + " as a WAV file at " +
                                  juce::String(sampleRate) + " Hz");

    stream = fileStream.release();
    channels = numChannels;
    return juce::Result::ok();
}

bool OutputFile::write(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    return writer->writeFromAudioSampleBuffer(buffer, 0, numSamples);
}

juce::Result OutputFile::commit(juce::int64 expectedSamples)
{
    const auto failure = juce::Result::fail("writing OUTPUT " + quoted(target) +
                                            " failed (is the disk full?); it was left as it was");

    // The stream's status is read while the writer that owns it still exists. Resetting the writer
    // then completes the header and closes the file.
    const bool flushed = writer->flush() && stream->getStatus().wasOk();
    writer.reset();
    stream = nullptr;
    if (!flushed)
        return failure;

    // Read the finished header back: a short write shows up as a length or layout that does not match.
    auto written = temporary.getFile().createInputStream();
    if (written == nullptr)
        return failure;
    std::unique_ptr<juce::AudioFormatReader> check(
        juce::WavAudioFormat().createReaderFor(written.release(), true));
    if (check == nullptr || check->lengthInSamples != expectedSamples ||
        (int)check->numChannels != channels || !check->usesFloatingPointData)
        return failure;
    check.reset();

    // A replaced file keeps its permissions.
    struct stat existing
    {
    };
    // The mask drops the file type and keeps the permission bits: 0100644 becomes 0644. For a new
    // target stat() fails and the temporary file keeps its own mode.
    if (::stat(target.getFullPathName().toRawUTF8(), &existing) == 0)
        ::chmod(temporary.getFile().getFullPathName().toRawUTF8(), existing.st_mode & 07777);

    // The target is untouched up to here, so each earlier return leaves the old file whole.
    if (!temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail("cannot replace OUTPUT " + quoted(target) + " with the rendered file");

    return juce::Result::ok();
}

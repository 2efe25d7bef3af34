/*
 * Pairs each input with its output file and refuses combinations in which one file would overwrite
 * another. A batch is checked in two passes: the first registers the inputs and catches repeats
 * and shared outputs, the second looks up each output among all inputs. Files that exist are
 * compared by device and inode, others by path. The first problem ends the planning with an error
 * and exit code and no jobs. Nothing is written to the disk here.
 */
#include "RenderPlan.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
constexpr int kFileProblem = 1;
constexpr int kBadArguments = 2;

juce::String quoted(const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}

// A file's identity on the disk, which links and other spellings share; none for a file that does not
// exist (then only its path can tell it apart).
using FileIdentity = std::pair<dev_t, ino_t>;

// stat follows symbolic links, so a link has the identity of its target. Any failure of stat
// counts as no identity, and the callers fall back to the path.
std::optional<FileIdentity> identityOf(const juce::File& file)
{
    struct stat status
    {
    };
    if (::stat(file.getFullPathName().toRawUTF8(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

// The plan is built anew, so jobs collected before the refusal are not handed out with it.
RenderPlan refuse(int exitCode, const juce::String& error)
{
    RenderPlan plan;
    plan.exitCode = exitCode;
    plan.error = error;
    return plan;
}

// Returns an empty string when the folder can be used. The checks run from the general to the
// particular, so the message names the first thing that is wrong.
juce::String checkOutputFolder(const juce::File& folder)
{
    const auto name = "--out-dir " + quoted(folder);
    if (!folder.exists())
        return name + " does not exist";
    if (!folder.isDirectory())
        return name + " is not a folder";
    // Creating a file in a folder takes both write and search permission. errno is read at once,
    // before another call can change it.
    if (::access(folder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
        return "cannot write into " + name + " (" + juce::String(std::strerror(errno)) + ")";
    return {};
}

// Which input each file on the disk is, by identity and, for files that do not exist, by path.
class InputIndex
{
public:
    // The earlier input that is the same file, or -1.
    int add(const juce::File& file, int index)
    {
        // emplace keeps an entry that is already there, so a repeated file reports the index it
        // was first given.
        if (const auto identity = identityOf(file))
            return earlier(byIdentity.emplace(*identity, index));
        return earlier(byPath.emplace(file.getFullPathName(), index));
    }

    // Looks up by the same rule as add() but inserts nothing, so outputs can be tested without
    // becoming inputs.
    int find(const juce::File& file) const
    {
        if (const auto identity = identityOf(file))
        {
            const auto found = byIdentity.find(*identity);
            return found != byIdentity.end() ? found->second : -1;
        }
        const auto found = byPath.find(file.getFullPathName());
        return found != byPath.end() ? found->second : -1;
    }

private:
    template<typename Inserted>
    static int earlier(const Inserted& inserted)
    {
        return inserted.second ? -1 : inserted.first->second;
    }

    std::map<FileIdentity, int> byIdentity;
    std::map<juce::String, int> byPath;
};
} // namespace

juce::File outputFileFor(const juce::File& input, const juce::File& folder)
{
    // Only the last extension goes: "kick.v2.flac" becomes "kick.v2.wav". Different inputs can
    // thus get one name, as "kick.flac" and "kick.aiff" do; planRender checks for that.
    auto name = input.getFileNameWithoutExtension();
    if (name.isEmpty())
        name = input.getFileName();
    return folder.getChildFile(name + ".wav");
}

RenderPlan planRender(const RenderOptions& options)
{
    RenderPlan plan;
    if (!options.isBatch())
    {
        // The single form reads the first input without a check, so the options must hold at least
        // one.
        const auto& input = options.inputs.getReference(0);
        if (isSameFile(input, options.output))
            return refuse(kBadArguments, "INPUT and OUTPUT are the same file (" + quoted(options.output) +
                                             "); write the result to a new file");
        plan.jobs.push_back({input, options.output});
    }
    else
    {
        if (const auto error = checkOutputFolder(options.outputFolder); error.isNotEmpty())
            return refuse(kFileProblem, error);

        InputIndex inputs;
        std::map<juce::String, int> outputs;
        for (const auto& input : options.inputs)
        {
            // Each accepted input adds exactly one job, so this number is both the input's index
            // and the place of its job in plan.jobs.
            const auto index = (int)plan.jobs.size();
            if (const auto earlier = inputs.add(input, index); earlier >= 0)
                return refuse(kBadArguments, "INPUT " + quoted(input) + " is the same file as INPUT " +
                                                 quoted(plan.jobs[(size_t)earlier].input) +
                                                 "; give each file once");

            const auto output = outputFileFor(input, options.outputFolder);
            // Outputs are compared by path, since they need not exist yet. With a/kick.flac as job
            // 0 and b/kick.aiff as job 1, the second "kick.wav" is not added and clash->second is
            // 0, which names the first input in the message.
            if (const auto [clash, added] = outputs.emplace(output.getFullPathName(), index); !added)
                return refuse(kBadArguments,
                              "INPUT " + quoted(plan.jobs[(size_t)clash->second].input) + " and INPUT " +
                                  quoted(input) + " would both be rendered to " + quoted(output) +
                                  "; rename one of them or render them into different folders");
            plan.jobs.push_back({input, output});
        }

        // A separate pass, because an output may be an input that comes later in the list.
        for (size_t index = 0; index < plan.jobs.size(); ++index)
        {
            const auto& job = plan.jobs[index];
            // Links are seen through here: if kick.wav in the output folder links to the input
            // take.wav, the render of kick.flac is refused because it would replace take.wav.
            const auto replaced = inputs.find(job.output);
            if (replaced < 0)
                continue;
            return refuse(kBadArguments,
                          (size_t)replaced == index
                              ? "INPUT " + quoted(job.input) +
                                    " would be replaced by its own render; choose another --out-dir"
                              : "the render of INPUT " + quoted(job.input) + " would replace INPUT " +
                                    quoted(plan.jobs[(size_t)replaced].input) + "; choose another --out-dir");
        }
    }

    // A default File means no report was asked for. The check comes last because it needs the
    // finished list of jobs, from either form.
    if (options.reportJson != juce::File())
        for (const auto& job : plan.jobs)
            if (isSameFile(options.reportJson, job.input) || isSameFile(options.reportJson, job.output))
                return refuse(kBadArguments,
                              "--report-json " + quoted(options.reportJson) +
                                  " names one of the audio files; give the report a file of its own");
    return plan;
}

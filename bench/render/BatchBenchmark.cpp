// The render tool on many files at once: 32 files of 60 s (stereo, 48 kHz, 24-bit) rendered with
// --out-dir on 1, 2, 4 and all cores (the process pinned to that many cores, --jobs the same), the
// speed-up over one core, and the extra time --report takes on all cores. Then the peak memory of one
// long file with and without the report. Prints figures; asserts nothing.
//
// The files go to the temporary folder, or to the folder given with --folder: a RAM disk there
// (/dev/shm) shows what the cores do, without the disk the outputs are flushed to.
//
// usage: zororeva-vevu-bench-render-batch [--files N] [--seconds S] [--long-minutes M] [--folder DIR]
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
struct Run
{
    double seconds = 0.0;    // wall-clock
    double cpuSeconds = 0.0; // user and system, all threads
    long peakKilobytes = 0;
    int exitCode = -1;
};

double secondsOf(const timeval& time)
{
    return (double)time.tv_sec + (double)time.tv_usec * 1e-6;
}

// Runs the tool on the first `cores` cores, with stdout and stderr thrown away.
Run runTool(const std::vector<std::string>& arguments, int cores)
{
    std::vector<std::string> storage{ZORO_RENDER_TOOL};
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const auto process = fork();
    if (process == 0)
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int core = 0; core < cores; ++core)
            CPU_SET(core, &set);
        sched_setaffinity(0, sizeof(set), &set);
        const auto null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }

    Run run;
    int status = 0;
    rusage usage{};
    if (process > 0 && wait4(process, &status, 0, &usage) == process)
    {
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.peakKilobytes = usage.ru_maxrss;
        run.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

// The best of a few runs: the machine may be busy with other work.
Run bestOf(int attempts, const std::vector<std::string>& arguments, int cores)
{
    Run best;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        const auto run = runTool(arguments, cores);
        if (attempt == 0 || run.seconds < best.seconds)
            best = run;
    }
    return best;
}

// Programme-like stereo: a bass tone and decaying noise hits, different in each channel.
void writeProgramme(const juce::File& file, double seconds, int seed)
{
    constexpr double rate = 48000.0;
    constexpr int chunk = 48000;
    juce::WavAudioFormat wav;
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), rate, 2, 24, {}, 0));
    stream.release();
    juce::Random random(seed);
    juce::AudioBuffer<float> audio(2, chunk);
    const auto total = (juce::int64)(seconds * rate);
    for (juce::int64 start = 0; start < total; start += chunk)
    {
        for (int n = 0; n < chunk; ++n)
            for (int channel = 0; channel < 2; ++channel)
            {
                const auto t = (double)(start + n) / rate;
                const auto hit = std::exp(-std::fmod(t, 0.25) / 0.03) * (random.nextDouble() * 2.0 - 1.0);
                audio.setSample(channel, n,
                                (float)(0.3 * std::sin(2.0 * juce::MathConstants<double>::pi *
                                                       (55.0 + 5.0 * channel) * t) +
                                        0.4 * hit));
            }
        writer->writeFromAudioSampleBuffer(audio, 0, (int)juce::jmin((juce::int64)chunk, total - start));
    }
}

const char* optionText(int argc, char** argv, const char* name)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == name)
            return argv[i + 1];
    return nullptr;
}

int optionValue(int argc, char** argv, const char* name, int fallback)
{
    const auto* text = optionText(argc, argv, name);
    return text != nullptr ? std::atoi(text) : fallback;
}
} // namespace

int main(int argc, char** argv)
{
    const auto numFiles = optionValue(argc, argv, "--files", 32);
    const auto seconds = optionValue(argc, argv, "--seconds", 60);
    const auto longMinutes = optionValue(argc, argv, "--long-minutes", 30);
    const auto cores = (int)sysconf(_SC_NPROCESSORS_ONLN);

    const auto* folder = optionText(argc, argv, "--folder");
    const auto work =
        (folder != nullptr ? juce::File(folder) : juce::File::getSpecialLocation(juce::File::tempDirectory))
            .getNonexistentChildFile("render-batch-bench", "");
    work.createDirectory();
    const auto out = work.getChildFile("out");
    out.createDirectory();

    std::vector<std::string> batch;
    for (int i = 0; i < numFiles; ++i)
    {
        const auto file = work.getChildFile("take" + juce::String(i + 1).paddedLeft('0', 2) + ".wav");
        writeProgramme(file, seconds, i);
        batch.push_back(file.getFullPathName().toStdString());
    }
    batch.insert(batch.end(), {"--out-dir", out.getFullPathName().toStdString(), "-q"});

    double load[1] = {};
    getloadavg(load, 1);
    std::printf("%d files of %d s, stereo 48 kHz 24-bit, in %s, on %d cores (load average %.1f)\n", numFiles,
                seconds, work.getParentDirectory().getFullPathName().toRawUTF8(), cores, load[0]);
    std::printf("%8s %10s %10s %10s %12s\n", "cores", "seconds", "speed-up", "realtime", "cpu seconds");
    double oneCore = 0.0;
    Run allCores;
    for (const auto count : {1, 2, 4, cores})
    {
        if (count > cores || (count == cores && count == 4))
            continue;
        auto arguments = batch;
        arguments.insert(arguments.end(), {"--jobs", std::to_string(count)});
        const auto run = bestOf(2, arguments, count);
        if (count == 1)
            oneCore = run.seconds;
        if (count == cores)
            allCores = run;
        std::printf("%8d %10.2f %9.2fx %9.0fx %12.2f%s\n", count, run.seconds, oneCore / run.seconds,
                    numFiles * seconds / run.seconds, run.cpuSeconds,
                    run.exitCode == 0 ? "" : "  (the render failed)");
    }

    auto reported = batch;
    reported.insert(reported.end(), {"--report", "--report-json",
                                     work.getChildFile("report.json").getFullPathName().toStdString()});
    const auto withReport = bestOf(2, reported, cores);
    std::printf("with --report on %d cores: %.2f s (%+.0f %%), %.2f cpu seconds (%+.0f %%)\n", cores,
                withReport.seconds, 100.0 * (withReport.seconds / allCores.seconds - 1.0),
                withReport.cpuSeconds, 100.0 * (withReport.cpuSeconds / allCores.cpuSeconds - 1.0));

    const auto longFile = work.getChildFile("long.wav");
    writeProgramme(longFile, longMinutes * 60.0, 99);
    for (const auto report : {false, true})
    {
        std::vector<std::string> arguments{longFile.getFullPathName().toStdString(),
                                           work.getChildFile("long-out.wav").getFullPathName().toStdString(),
                                           "-q"};
        if (report)
            arguments.emplace_back("--report");
        const auto run = runTool(arguments, 1);
        std::printf("one file of %d min%s: peak memory %.1f MB, %.1f s\n", longMinutes,
                    report ? " with --report" : "", run.peakKilobytes / 1024.0, run.seconds);
    }
    work.deleteRecursively();
    return 0;
}

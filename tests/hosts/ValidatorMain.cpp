/*
 * Dispatches on the first argument to rendering, signal making, joining or comparing, and
 * otherwise runs the plug-in checks. For those, the builds named on the command line are loaded
 * into one host and each goes through the chosen check groups. All of them write to one shared
 * report, whose failure count decides the exit status: 0 when nothing failed, 1 when something
 * did, 2 for wrong usage.
 */
#include "Checks.h"
#include "Rendering.h"

#include <iostream>

namespace
{
constexpr const char* kUsage =
    "usage: zoro-host-validator --vst3 BUNDLE --lv2 BUNDLE --lv2-uri URI [--checks core|editor|all]\n"
    "       zoro-host-validator render (--vst3 BUNDLE | --lv2 BUNDLE --lv2-uri URI) INPUT OUTPUT\n"
    "                           [--preset NAME|INDEX] [--set ID=VALUE]... [--block-size N]\n"
    "       zoro-host-validator make-signal OUTPUT [--rate HZ] [--seconds S] [--channels 1|2]\n"
    "       zoro-host-validator join LEFT RIGHT OUTPUT\n"
    "       zoro-host-validator compare A B [--settle SECONDS --tolerance LINEAR]\n";

// A crash inside a plug-in leaves its call stack in the test log.
void printCrashBacktrace(void* signal)
{
    // On macOS and Linux JUCE passes the signal number inside the pointer itself, so it is
    // converted and not dereferenced.
    std::cerr << "zoro-host-validator: signal " << (int)(juce::pointer_sized_int)signal << "\n"
              << juce::SystemStats::getStackBacktrace() << std::endl;
}

// Returns the word after the first occurrence of the option. An absent option and one that ends
// the line both give an empty string, so callers treat them alike.
juce::String optionValue(const juce::StringArray& args, const juce::String& option)
{
    const auto index = args.indexOf(option);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : juce::String();
}

// The VST3 and LV2 builds named on the command line; either may be missing when the other is wanted.
std::vector<std::unique_ptr<PluginUnderTest>>
findPlugins(PluginHostHarness::Host& host, const juce::StringArray& args, ValidationReport& report)
{
    std::vector<std::unique_ptr<PluginUnderTest>> found;
    juce::String error;

    if (const auto vst3 = optionValue(args, "--vst3"); vst3.isNotEmpty())
    {
        // A build that cannot be loaded counts as a failure but does not end the run, so the other
        // format is still checked.
        if (auto plugin = host.findVst3(juce::File(vst3), error))
            found.push_back(std::make_unique<PluginUnderTest>(host, *plugin));
        else
            report.fail("VST3", "found in the build", error);
    }

    if (const auto lv2 = optionValue(args, "--lv2"); lv2.isNotEmpty())
    {
        // LV2 hosts search folders that contain bundles, hence the parent: out/lv2/A.lv2 is looked
        // up in out/lv2.
        if (auto plugin =
                host.findLv2(juce::File(lv2).getParentDirectory(), optionValue(args, "--lv2-uri"), error))
            found.push_back(std::make_unique<PluginUnderTest>(host, *plugin));
        else
            report.fail("LV2", "found in the build", error);
    }

    return found;
}

int validate(const juce::StringArray& args)
{
    const auto which =
        optionValue(args, "--checks").isEmpty() ? juce::String("all") : optionValue(args, "--checks");
    if (which != "core" && which != "editor" && which != "all")
    {
        std::cerr << kUsage;
        return 2;
    }

    ValidationReport report;
    if (!RealtimeGuard::isActive())
        report.fail("-", "real-time guard active", "the allocation and lock replacements are bypassed");

    // Declared before the plug-ins, which are built with a reference to it, so that it is
    // destroyed after them.
    PluginHostHarness::Host host;
    auto plugins = findPlugins(host, args, report);

    for (auto& pluginPointer : plugins)
    {
        auto& plugin = *pluginPointer;
        if (which != "editor")
        {
            runDescriptionChecks(plugin, report);
            runProcessingChecks(plugin, report);
            runStateChecks(plugin, report);
            runControllerChecks(plugin, report);
        }
        if (which != "core")
            runEditorChecks(plugin, report);
        reportRealtimeSafety(plugin, report);
    }

    // Needs both formats; findPlugins adds VST3 first, so that is the first argument.
    if (which != "editor" && plugins.size() == 2)
        runCrossFormatStateCheck(*plugins[0], *plugins[1], report);
    // Works from the path on the command line, so it runs even when the host could not load the
    // LV2 build.
    if (which != "editor" && optionValue(args, "--lv2").isNotEmpty())
        runLv2InterfaceChecks(juce::File(optionValue(args, "--lv2")), optionValue(args, "--lv2-uri"), report);

    std::cout << (report.failures() == 0 ? "all checks passed"
                                         : juce::String(report.failures()) + " checks failed")
              << std::endl;
    return report.failures() == 0 ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    // Installed before JUCE starts, so that a crash during start-up is reported too.
    juce::SystemStats::setApplicationCrashHandler(printCrashBacktrace);
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::StringArray args(argv + 1, argc - 1);

    if (args.isEmpty() || args[0] == "--help")
    {
        std::cout << kUsage;
        return args.isEmpty() ? 2 : 0;
    }

    if (args[0] == "render")
        return runRender(args);
    if (args[0] == "make-signal")
        return runMakeSignal(args);
    if (args[0] == "join")
        return runJoin(args);
    if (args[0] == "compare")
        return runCompare(args);

    return validate(args);
}

/*
 * Turns the argument list into options or a one-line error, and builds the help text.
 * parseCommandLine() first looks for a help request, then sorts the arguments into files and
 * options, and last fits the files to the mode: one INPUT and one OUTPUT, or several inputs for a
 * folder. The parsing helpers return an error text, empty on success, and write their result
 * through a reference, so the text must be checked before the result is relied on. Parsing stops
 * at the first error.
 */
#include "CommandLine.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

using namespace zoro;

namespace
{
constexpr const char* kUsage =
    "usage: zororeva-vevu-render INPUT OUTPUT [OPTIONS] or INPUT... --out-dir DIR [OPTIONS]; see --help";

juce::String quoted(const juce::String& text)
{
    return "'" + text + "'";
}

// A plain decimal number such as "-3", "+1.5" or "2e1"; no hex, no "inf" or "nan", no spaces.
std::optional<double> parseDecimal(const juce::String& text)
{
    std::string digits = text.toStdString();
    // from_chars() accepts a minus but no plus, so the plus is removed here. The second sign test
    // keeps "+-3" from being read as -3.
    if (!digits.empty() && digits.front() == '+')
    {
        digits.erase(0, 1);
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
            return std::nullopt;
    }

    double value = 0.0;
    const auto* end = digits.data() + digits.size();
    const auto [next, error] = std::from_chars(digits.data(), end, value, std::chars_format::general);
    // The error code covers an empty string and values too large for a double, such as "1e999".
    // next != end refuses trailing text, as in "3x", and isfinite() refuses "inf" and "nan", which
    // from_chars() itself accepts.
    if (error != std::errc() || next != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

juce::String validParameterIds()
{
    juce::StringArray ids;
    for (const auto& spec : kParameters)
        ids.add(spec.id);
    return ids.joinIntoString(", ");
}

// Gives the position in kParameters, or -1 when no ID matches. Case is ignored.
int findParameter(const juce::String& id)
{
    for (size_t i = 0; i < kParameters.size(); ++i)
        if (id.equalsIgnoreCase(kParameters[i].id))
            return (int)i;
    return -1;
}

// Only decibel ranges carry their unit: -60 to 0 would read "-60 to 0 dB".
juce::String rangeText(const ParameterSpec& spec)
{
    const auto range = juce::String(spec.minimum) + " to " + juce::String(spec.maximum);
    return spec.unit == ParameterUnit::decibels ? range + " dB" : range;
}

// After an unknown ID setting.parameterIndex is -1, so setting must not be used when an error
// comes back.
juce::String parseSetting(const juce::String& text, ParameterSetting& setting)
{
    const auto option = "--set " + text;
    if (!text.containsChar('='))
        return option + ": expected ID=VALUE, for example --set compress=60";

    // Both halves are trimmed, so "compress = 60" gives "compress" and "60". A second '=' stays in
    // the value, where parseParameterValue() refuses it.
    const auto id = text.upToFirstOccurrenceOf("=", false, false).trim();
    const auto valueText = text.fromFirstOccurrenceOf("=", false, false).trim();
    if (id.isEmpty())
        return option + ": the parameter ID is missing; valid IDs: " + validParameterIds();

    setting.parameterIndex = findParameter(id);
    if (setting.parameterIndex < 0)
        return option + ": unknown parameter " + quoted(id) + "; valid IDs: " + validParameterIds();

    const auto& spec = kParameters[(size_t)setting.parameterIndex];
    if (valueText.isEmpty())
        return option + ": the value is missing (" + spec.id + " takes " + rangeText(spec) + ")";

    const auto error = parseParameterValue(spec, valueText, setting.value);
    return error.isEmpty() ? juce::String() : option + ": " + error;
}

// A whole number from 1 to maximum, for --block-size and --jobs; what names what it counts.
juce::String parseCount(const juce::String& option, const juce::String& what, int maximum,
                        const juce::String& text, int& count)
{
    const auto error = option + " must be a whole number of " + what + " from 1 to " + juce::String(maximum) +
                       ", not " + quoted(text);
    // containsOnly() is true for an empty string, hence the separate test. Signs, points and
    // spaces are refused, so "-1" and "4.0" do not pass.
    if (text.isEmpty() || !text.containsOnly("0123456789"))
        return error;

    // Leading zeros and long digit strings are fine: anything past the limit is refused here.
    const auto value = text.trimCharactersAtStart("0");
    // "0064" has become "64", and "000" has become empty, which refuses zero. At most six digits
    // are converted, so getIntValue() cannot overflow; a maximum above 999999 would need a higher
    // digit limit.
    if (value.isEmpty() || value.length() > 6 || value.getIntValue() > maximum)
        return error;

    count = value.getIntValue();
    return {};
}

// Options that take a value, with what the value is.
struct ValueOption
{
    const char* name;
    const char* needs;
};

// A new entry also needs its own branch in parseCommandLine(). Without one it falls into the last
// branch there, which stores the value as the file for the JSON report.
constexpr ValueOption kValueOptions[] = {
    {"--preset", "a preset name or index"},
    {"--set", "ID=VALUE"},
    {"--block-size", "a number of samples"},
    {"--jobs", "a number of files"},
    {"--out-dir", "a folder"},
    {"--report-json", "a file name"},
};

const ValueOption* findValueOption(const juce::String& name)
{
    for (const auto& option : kValueOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

// Takes the value of a file-naming option that may be given only once.
juce::String setOnce(const juce::String& option, const juce::String& value,
                     const juce::File& workingDirectory, juce::File& file)
{
    // A default File stands for "not given yet", which is how a repeated option is noticed.
    if (file != juce::File())
        return option + " given twice; give one " + (option == "--out-dir" ? "folder" : "file");
    // The option must be listed in kValueOptions, since the result of the lookup is used without a
    // null check.
    if (value.trim().isEmpty())
        return option + " needs " + findValueOption(option)->needs;
    // An absolute path is kept as it is; a relative one starts at the working directory.
    file = workingDirectory.getChildFile(value);
    return {};
}

bool isHelp(const juce::String& argument)
{
    return argument == "--help" || argument == "-h";
}
} // namespace

// Reads text in the parameter's own unit and writes value only on success. The text must come
// trimmed, as parseSetting() passes it, because spaces around a number are refused.
juce::String parseParameterValue(const ParameterSpec& spec, const juce::String& text, float& value)
{
    if (spec.unit == ParameterUnit::toggle)
    {
        const juce::StringArray offWords{"0", "off", "false"};
        const juce::StringArray onWords{"1", "on", "true"};
        // The second argument makes the comparison ignore case, so "ON" and "Off" are accepted.
        if (offWords.contains(text, true) || onWords.contains(text, true))
        {
            value = onWords.contains(text, true) ? 1.0f : 0.0f;
            return {};
        }
        return juce::String(spec.id) + " is a switch: give 0 or 1 (off or on), not " + quoted(text);
    }

    auto number = text;
    // "-6 dB" and "-6dB" both become "-6". A suffix that does not fit the unit stays in the text,
    // so "50%" for a decibel parameter is refused as not a number.
    if (spec.unit == ParameterUnit::decibels && number.endsWithIgnoreCase("dB"))
        number = number.dropLastCharacters(2).trimEnd();
    else if (spec.unit == ParameterUnit::percent && number.endsWithChar('%'))
        number = number.dropLastCharacters(1).trimEnd();

    const auto parsed = parseDecimal(number);
    if (!parsed)
        return quoted(text) + " is not a number (" + spec.id + " takes " + rangeText(spec) + ")";

    // Both limits are allowed values. Anything beyond them is refused, not clamped.
    if (*parsed < spec.minimum || *parsed > spec.maximum)
        return quoted(text) + " is out of range: " + spec.id + " takes " + rangeText(spec);

    value = (float)*parsed;
    return {};
}

ParsedCommandLine parseCommandLine(const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    ParsedCommandLine result;
    auto& options = result.options;

    const auto endOfOptions = arguments.indexOf("--");
    // Help is looked for before anything is parsed, so it wins over errors elsewhere on the line.
    // An option's value counts too: "--preset -h" asks for help. Behind "--" the words are file
    // names, so "-- -h" does not.
    for (int i = 0; i < arguments.size() && (endOfOptions < 0 || i < endOfOptions); ++i)
    {
        if (isHelp(arguments[i]))
        {
            options.mode = RenderOptions::Mode::help;
            return result;
        }
    }

    juce::StringArray files;
    bool optionsEnded = false;
    bool listPresets = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Files and options may be mixed in any order. A lone "-" is taken as a file name.
        if (optionsEnded || !argument.startsWithChar('-') || argument == "-")
        {
            files.add(argument);
            continue;
        }
        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        // "--set=compress=60" splits at its first '=' into "--set" and "compress=60", so the
        // parameter's own '=' survives.
        const auto name = argument.upToFirstOccurrenceOf("=", false, false);
        // The flag tells "--preset=", which gives an empty value, from "--preset", whose value is
        // the next argument.
        const bool hasInlineValue = argument.containsChar('=');
        const auto inlineValue = argument.fromFirstOccurrenceOf("=", false, false);

        if (name == "--quiet" || name == "-q" || name == "--list-presets" || name == "--report")
        {
            if (hasInlineValue)
            {
                result.error = name + " takes no value";
                return result;
            }
            if (name == "--list-presets")
                listPresets = true;
            else if (name == "--report")
                options.report = true;
            else
                options.quiet = true;
            continue;
        }

        const auto* option = findValueOption(name);
        if (option == nullptr)
        {
            result.error = "unknown option " + quoted(argument) + "; see --help";
            return result;
        }
        if (!hasInlineValue && i + 1 >= arguments.size())
        {
            result.error = name + " needs " + option->needs;
            return result;
        }
        // The next argument is taken even when it starts with '-'. Advancing i keeps the loop from
        // reading it again as a file or option.
        const auto value = hasInlineValue ? inlineValue : arguments[++i];

        if (name == "--preset")
        {
            // A non-empty name marks the preset as given, which works because an empty one is
            // refused here.
            if (options.preset.isNotEmpty())
                result.error = "--preset given twice (" + quoted(options.preset) + " and " + quoted(value) +
                               "); give one preset and change single values with --set";
            else if (value.isEmpty())
                result.error = "--preset needs a preset name or index";
            options.preset = value;
        }
        else if (name == "--set")
        {
            ParameterSetting setting;
            result.error = parseSetting(value, setting);
            // Settings are kept in the order given, repeats included. One that failed is added
            // too, but the check after the branches then ends the parsing.
            options.settings.push_back(setting);
        }
        else if (name == "--block-size")
        {
            result.error =
                parseCount(name, "samples", RenderOptions::kMaximumBlockSize, value, options.blockSize);
        }
        else if (name == "--jobs")
        {
            result.error = parseCount(name, "files", RenderOptions::kMaximumJobs, value, options.jobs);
        }
        else
        {
            result.error = setOnce(name, value, workingDirectory,
                                   name == "--out-dir" ? options.outputFolder : options.reportJson);
        }
        if (result.error.isNotEmpty())
            return result;
    }

    // This waits until the loop is done, so a wrong option still gives its error. File names are
    // neither required nor checked in this mode.
    if (listPresets)
    {
        options.mode = RenderOptions::Mode::listPresets;
        return result;
    }

    for (const auto& file : files)
    {
        // An empty name would otherwise resolve to the working directory itself.
        if (file.trim().isEmpty())
        {
            result.error = juce::String("a file name is empty; ") + kUsage;
            return result;
        }
    }

    if (options.isBatch())
    {
        if (files.isEmpty())
        {
            result.error = juce::String("missing INPUT files; ") + kUsage;
            return result;
        }
    }
    else if (files.size() < 2)
    {
        result.error =
            juce::String(files.isEmpty() ? "missing INPUT and OUTPUT files; " : "missing OUTPUT file; ") +
            kUsage;
        return result;
    }
    else if (files.size() > 2)
    {
        result.error = "unexpected argument " + quoted(files[2]) +
                       ": give one INPUT and one OUTPUT file, or several INPUT files with --out-dir DIR";
        return result;
    }
    else
    {
        // Removing OUTPUT leaves INPUT as the only entry, so the loop below serves both modes.
        options.output = workingDirectory.getChildFile(files[1]);
        files.remove(1);
    }

    for (const auto& file : files)
        options.inputs.add(workingDirectory.getChildFile(file));
    return result;
}

// Limits and defaults come from RenderOptions and kParameters, so they follow a change there. The
// option list is plain text and has to be kept in step with the parser by hand.
juce::String helpText()
{
    juce::String text;
    text
        << "usage: zororeva-vevu-render INPUT OUTPUT [OPTIONS]\n"
        << "       zororeva-vevu-render INPUT... --out-dir DIR [OPTIONS]\n"
        << "       zororeva-vevu-render --list-presets\n"
        << "\n"
        << "Runs audio files through the Zororeva Vevu compressor, exactly as a host would, and writes each\n"
        << "result as a 32-bit float WAV file with the input's channels and sample rate.\n"
        << "\n"
        << "  INPUT               WAV, AIFF, FLAC or Ogg Vorbis file, mono or stereo, 1 kHz or more\n"
        << "  OUTPUT              WAV file to write; it is replaced only when the render succeeds\n"
        << "  --out-dir DIR       render every INPUT into DIR, under its own name with .wav; one bad file\n"
        << "                      does not stop the others\n"
        << "  --jobs N            files rendered at once with --out-dir, 1 to " << RenderOptions::kMaximumJobs
        << " (default: one per core)\n"
        << "  --preset NAME|INDEX start from a factory preset (name in any case, or index)\n"
        << "  --set ID=VALUE      set a parameter after the preset, in its own units; repeatable,\n"
        << "                      a later value wins; values snap to the parameter's 0.1 step\n"
        << "  --block-size N      samples per processing block, 1 to " << RenderOptions::kMaximumBlockSize
        << " (default " << RenderOptions::kDefaultBlockSize << ")\n"
        << "  --report            print each file's loudness before and after (EBU R128: integrated\n"
        << "                      loudness, loudness range, true peak, sample peak) on stdout\n"
        << "  --report-json FILE  write the same figures, with the settings, as a JSON document\n"
        << "  --quiet, -q         print nothing but errors and the report (no progress, no timing)\n"
        << "  --list-presets      print the index and name of each factory preset\n"
        << "  --help, -h          print this help\n"
        << "\n"
        << "Parameters:\n";

    for (const auto& spec : kParameters)
    {
        const auto values = spec.unit == ParameterUnit::toggle ? juce::String("0 or 1") : rangeText(spec);
        // The columns line up for IDs of up to 11 characters and names of up to 12. Longer ones
        // are not cut, but push the rest of the line to the right.
        text << "  " << juce::String(spec.id).paddedRight(' ', 12)
             << juce::String(spec.name).paddedRight(' ', 13) << values << " (default "
             << juce::String(spec.defaultValue) << ")\n";
    }

    text << "\n"
         << "Exit status: 0 on success, 1 when a file cannot be read or written (with --out-dir: when any\n"
         << "file failed), 2 for a wrong command line, 130 when interrupted.\n";
    return text;
}

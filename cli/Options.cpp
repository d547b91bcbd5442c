/*
 * Turns the argument list into an Options value in fixed stages. collect checks each argument
 * against the option table and builds a map of names to raw values. chooseMode picks exactly one
 * source, then --out and the output kinds are settled. checkApplicability refuses options the
 * chosen output would ignore, and only then are values parsed through the ValueRule readers. Each
 * stage stops at the first problem with a one-line reason, while --help or -h anywhere skips
 * everything; the map holds views into the caller's arguments, which must outlive the parse.
 */
#include "Options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>

namespace ostrel::cli
{
namespace
{

// takesValue decides whether a value must follow, either as "=value" or as the next argument, or
// whether any "=value" is an error.
struct OptionSpec
{
    std::string_view name;
    bool takesValue;
};

// Every option the command accepts; a name not listed here is reported as unknown by collect, and
// the map keys point at these entries.
constexpr std::array<OptionSpec, 18> kOptionSpecs{{
    {"--help", false},
    {"--list-presets", false},
    {"--all-presets", false},
    {"--preset", true},
    {"--state", true},
    {"--out", true},
    {"--stems", false},
    {"--midi", false},
    {"--overwrite", false},
    {"--jobs", true},
    {"--note", true},
    {"--velocity", true},
    {"--accent", true},
    {"--rate", true},
    {"--duration", true},
    {"--quality", true},
    {"--encoding", true},
    {"--tempo", true},
}};

// Options that matter only for stems; checkApplicability refuses them when only --midi is written.
constexpr std::array<std::string_view, 7> kStemOptions{"--note",     "--velocity", "--accent",  "--rate",
                                                       "--duration", "--quality",  "--encoding"};

// Linear search over the table; returns a pointer into the constexpr array, valid for the
// program's life, or nullptr for an unknown name.
const OptionSpec* findSpec(std::string_view name)
{
    const auto it = std::find_if(kOptionSpecs.begin(), kOptionSpecs.end(),
                                 [&](const OptionSpec& spec) { return spec.name == name; });
    return it == kOptionSpecs.end() ? nullptr : &*it;
}

bool fail(std::string* error, std::string message)
{
    if (error != nullptr)
        *error = std::move(message);
    return false;
}

// Wraps text in single quotes for messages, so 12x becomes '12x'.
std::string quoted(std::string_view text)
{
    std::string result(1, '\'');
    result.append(text).push_back('\'');
    return result;
}

using Given = std::map<std::string_view, std::string_view>;

// Splits the arguments into options and their values; "--name value" and "--name=value" both work.
bool collect(std::span<const std::string_view> arguments, Given& given, std::string* error)
{
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string_view argument = arguments[i];
        // Anything not starting with "--" is refused, including single-dash forms and stray
        // values.
        if (!argument.starts_with("--"))
            return fail(error, "unexpected argument " + quoted(argument));

        std::string_view name = argument;
        std::optional<std::string_view> value;
        // Only the first '=' splits, so "--out=a=b" names the folder "a=b", and "--out=" gives an
        // empty value that later checks reject.
        if (const auto equals = argument.find('='); equals != std::string_view::npos)
        {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        const OptionSpec* spec = findSpec(name);
        if (spec == nullptr)
            return fail(error, "unknown option " + quoted(name));
        if (!spec->takesValue && value)
            return fail(error, std::string(name) + " takes no value");
        if (spec->takesValue && !value)
        {
            // A following argument starting with "--" is treated as the next option, so "--out
            // --midi" fails; a value beginning with "--" needs the "=" form.
            if (i + 1 >= arguments.size() || arguments[i + 1].starts_with("--"))
                return fail(error, std::string(name) + " needs a value");
            value = arguments[++i];
        }
        // Keyed by the table's name, so "--rate 1" together with "--rate=2" counts as giving the
        // option twice.
        if (given.contains(spec->name))
            return fail(error, std::string(name) + " is given more than once");
        // Options without a value are stored with an empty view; only the presence of their key
        // matters.
        given[spec->name] = value.value_or(std::string_view());
    }
    return true;
}

// from_chars must consume all the text: "12" passes, while "12x", " 12", "+12" and "" fail, and a
// number too large for long long is an error rather than a wrapped value.
bool parseWhole(std::string_view text, long long& out)
{
    const char* end = text.data() + text.size();
    const auto [next, status] = std::from_chars(text.data(), end, out);
    return status == std::errc() && next == end && !text.empty();
}

// The same whole-text rule for decimals; from_chars also accepts "inf" and "nan", which isfinite
// then refuses.
bool parseNumber(std::string_view text, double& out)
{
    const char* end = text.data() + text.size();
    const auto [next, status] = std::from_chars(text.data(), end, out);
    return status == std::errc() && next == end && !text.empty() && std::isfinite(out);
}

bool readNote(std::string_view text, RenderSettings& render)
{
    long long note = 0;
    if (!parseWhole(text, note) || note < 0 || note > 127)
        return false;
    render.note = static_cast<std::int16_t>(note);
    return true;
}

bool readVelocity(std::string_view text, RenderSettings& render)
{
    double velocity = 0.0;
    // The range is (0, 1]: zero is refused and 1 is allowed; on failure render keeps its default.
    if (!parseNumber(text, velocity) || !(velocity > 0.0) || velocity > 1.0)
        return false;
    render.velocity = static_cast<float>(velocity);
    return true;
}

bool readAccent(std::string_view text, RenderSettings& render)
{
    if (text != "on" && text != "off")
        return false;
    render.accent = text == "on";
    return true;
}

bool readRate(std::string_view text, RenderSettings& render)
{
    long long rate = 0;
    if (!parseWhole(text, rate) || rate < 8000 || rate > 192000)
        return false;
    render.sampleRate = static_cast<std::uint32_t>(rate);
    return true;
}

bool readDuration(std::string_view text, RenderSettings& render)
{
    double seconds = 0.0;
    // (0, 30] seconds; a valid value fills the optional and replaces the duration derived from the
    // patch.
    if (!parseNumber(text, seconds) || !(seconds > 0.0) || seconds > 30.0)
        return false;
    render.durationSeconds = seconds;
    return true;
}

bool readQuality(std::string_view text, RenderSettings& render)
{
    if (text == "preview")
        render.quality = Quality::Preview;
    else if (text == "standard")
        render.quality = Quality::Standard;
    else if (text == "ultra")
        render.quality = Quality::Ultra;
    else
        return false;
    return true;
}

bool readEncoding(std::string_view text, RenderSettings& render)
{
    if (text == "float")
        render.encoding = WaveEncoding::Float32;
    else if (text == "24bit")
        render.encoding = WaveEncoding::Pcm24;
    else
        return false;
    return true;
}

bool readTempo(std::string_view text, RenderSettings& render)
{
    double bpm = 0.0;
    if (!parseNumber(text, bpm) || bpm < 20.0 || bpm > 400.0)
        return false;
    render.tempo = bpm;
    return true;
}

bool readJobs(std::string_view text, Options& options)
{
    long long jobs = 0;
    // Zero is refused here, so jobs is 0, meaning one per processor, only when --jobs is absent.
    if (!parseWhole(text, jobs) || jobs < 1 || jobs > kMaxJobs)
        return false;
    options.jobs = static_cast<unsigned>(jobs);
    return true;
}

// Pairs an option with its reader and the wording used in its error, so every render value is
// checked in one loop.
struct ValueRule
{
    std::string_view option;
    bool (*read)(std::string_view, RenderSettings&);
    std::string_view expected;
};

// --jobs is handled separately because its reader writes Options rather than RenderSettings.
constexpr std::array<ValueRule, 8> kValueRules{{
    {"--note", readNote, "a whole number from 0 to 127"},
    {"--velocity", readVelocity, "a number above 0 and at most 1"},
    {"--accent", readAccent, "on or off"},
    {"--rate", readRate, "a whole number of hertz from 8000 to 192000"},
    {"--duration", readDuration, "a number of seconds above 0 and at most 30"},
    {"--quality", readQuality, "preview, standard or ultra"},
    {"--encoding", readEncoding, "float or 24bit"},
    {"--tempo", readTempo, "a number of beats per minute from 20 to 400"},
}};

// Counts the source options given; none or more than one is a usage error, so "--preset 3 --state
// s.json" gives 2 and fails.
bool chooseMode(const Given& given, Options& options, std::string* error)
{
    int modes = 0;
    for (std::string_view name : {"--list-presets", "--preset", "--state", "--all-presets"})
        modes += given.contains(name) ? 1 : 0;
    if (modes == 0)
        return fail(error, "nothing to do: give --list-presets, --preset, --state or --all-presets");
    if (modes > 1)
        return fail(error, "choose only one of --list-presets, --preset, --state and --all-presets");

    if (given.contains("--list-presets"))
    {
        // Any other option at all, such as --out, makes a listing a usage error.
        if (given.size() > 1)
            return fail(error, "--list-presets takes no other options");
        options.mode = Mode::ListPresets;
        return true;
    }
    // The count above leaves exactly one source, so the final else can only be --all-presets.
    if (const auto preset = given.find("--preset"); preset != given.end())
    {
        options.mode = Mode::RenderPreset;
        options.preset = std::string(preset->second);
    }
    else if (const auto state = given.find("--state"); state != given.end())
    {
        options.mode = Mode::RenderState;
        options.stateFile = std::string(state->second);
    }
    else
    {
        options.mode = Mode::RenderAllPresets;
    }
    return true;
}

bool checkApplicability(const Given& given, const Options& options, std::string* error)
{
    // writeStems is settled before this runs, so stem options given with only --midi are refused
    // rather than ignored.
    if (!options.writeStems)
    {
        for (std::string_view name : kStemOptions)
        {
            if (given.contains(name))
                return fail(error, std::string(name) + " applies only when stems are rendered (--stems)");
        }
    }
    if (given.contains("--tempo") && !options.writeMidi)
        return fail(error, "--tempo applies only with --midi");
    if (given.contains("--jobs") && options.mode != Mode::RenderAllPresets)
        return fail(error, "--jobs applies only with --all-presets");
    return true;
}

} // namespace

bool parseCommandLine(std::span<const std::string_view> arguments, Options& options, std::string* error)
{
    // Resets to defaults first, so nothing from an earlier parse carries over.
    options = Options{};
    // Checked before collect, so help wins even beside unknown options; "-h" is recognised only
    // here, since collect would refuse it.
    if (std::any_of(arguments.begin(), arguments.end(),
                    [](std::string_view argument) { return argument == "--help" || argument == "-h"; }))
    {
        options.mode = Mode::Help;
        return true;
    }
    Given given;
    if (!collect(arguments, given, error))
        return false;
    if (!chooseMode(given, options, error))
        return false;
    // A listing needs no --out, so it returns before that requirement.
    if (options.mode == Mode::ListPresets)
        return true;

    const auto out = given.find("--out");
    if (out == given.end())
        return fail(error, "--out is required: the folder that receives the files");
    if (out->second.empty())
        return fail(error, "--out needs a folder name");
    options.outputFolder = std::string(out->second);
    if (options.mode == Mode::RenderPreset && options.preset.empty())
        return fail(error, "--preset needs a number or a name");
    if (options.mode == Mode::RenderState && options.stateFile.empty())
        return fail(error, "--state needs a file name");

    options.writeMidi = given.contains("--midi");
    // Stems are written when asked for or when --midi is absent: "--midi" alone writes only MIDI,
    // and "--midi --stems" writes both.
    options.writeStems = given.contains("--stems") || !options.writeMidi;
    options.overwrite = given.contains("--overwrite");
    if (!checkApplicability(given, options, error))
        return false;

    // Values are parsed in table order and the first bad one is reported; each reader leaves its
    // default untouched when it fails.
    for (const ValueRule& rule : kValueRules)
    {
        const auto value = given.find(rule.option);
        if (value != given.end() && !rule.read(value->second, options.render))
            return fail(error, std::string(rule.option) + " must be " + std::string(rule.expected) +
                                   ", not " + quoted(value->second));
    }
    if (const auto jobs = given.find("--jobs"); jobs != given.end() && !readJobs(jobs->second, options))
        return fail(error, "--jobs must be a whole number from 1 to " + std::to_string(kMaxJobs) + ", not " +
                               quoted(jobs->second));
    return true;
}

} // namespace ostrel::cli

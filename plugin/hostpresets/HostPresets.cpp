/*
 * Builds the host-facing preset descriptions from the editor's Init patch and the factory presets.
 * hostPresets lists the entries and patchOf turns an entry into its PatchState. The writers turn
 * an entry and its patch into text: lv2ManifestEntries and lv2PresetFile write Turtle for an LV2
 * bundle, and vst3PresetFile wraps a saved component state in a VST3 preset container whose class
 * ID comes from vst3ComponentClassId. Slugs from slugOf name both the preset URIs and the .ttl
 * files, so manifest entries and preset files match only while both are built from the same list.
 */
#include "plugin/hostpresets/HostPresets.h"

#include "model/ParameterCatalogue.h"
#include "model/SoundContract.h"
#include "plugin/wrapper/HostStateFraming.h"
#include "presets/FactoryPresets.h"
#include "state/PatchWriter.h"

#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace gravlox::hostpresets
{
namespace
{

// Joined texts (instead of `"literal" + std::string`, which GCC 12 warns about wrongly).
std::string cat(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (const auto part : parts)
        out.append(part);
    return out;
}

// Writes the shortest round-trip text of a float as a Turtle decimal or double. 1.0f prints as "1"
// and becomes "1.0", because a bare "1" would read as an integer; 0.5f ("0.5") and 1e20f ("1e+20")
// are kept as they are.
std::string floatLiteral(float value)
{
    char text[32] = {};
    const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
    std::string literal(text, end);
    if (literal.find_first_of(".eE") == std::string::npos)
        literal += ".0";
    return literal;
}

// A Turtle string: quotes and backslashes escaped.
std::string quoted(const std::string& text)
{
    // Only '"' and '\\' get a backslash: a"b becomes "a\"b".
    std::string out(1, '"');
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// The preset's subject is <plugin URI>/presets/<slug>. The manifest entry and the preset file must
// name the same subject, so both build it here.
std::string presetUri(const std::string& pluginUri, const HostPreset& preset)
{
    return cat({pluginUri, "/presets/", preset.slug});
}

// A bank is named by the slug of its category, so categories whose slugs coincide share one bank
// URI.
std::string bankUri(const std::string& pluginUri, const std::string& collection)
{
    return cat({pluginUri, "/banks/", slugOf(collection)});
}

// Writes the low byte first: 148 in 8 bytes gives 0x94 followed by seven zero bytes.
void appendLittleEndian(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

constexpr const char* kPrefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";

} // namespace

// Lower-cases ASCII letters and keeps digits. Each run of any other bytes, UTF-8 bytes included,
// becomes one '-', and none is added at the start. Trailing hyphens are removed after the loop, so
// " Hi!" gives "hi".
std::string slugOf(const std::string& text)
{
    std::string slug;
    for (const char c : text)
    {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            slug.push_back(c);
        else if (c >= 'A' && c <= 'Z')
            slug.push_back(static_cast<char>(c - 'A' + 'a'));
        else if (!slug.empty() && slug.back() != '-')
            slug.push_back('-');
    }
    while (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    return slug;
}

std::vector<HostPreset> hostPresets()
{
    std::vector<HostPreset> presets;
    // Init comes first, with factoryIndex -1 and no collection; patchOf and the LV2 writers use
    // these to tell it apart.
    presets.push_back({-1, ostrel::kInitPatchName, {}, slugOf(ostrel::kInitPatchName)});
    for (std::size_t i = 0; i < ostrel::factoryPresetCount(); ++i)
    {
        const auto name = ostrel::factoryPresetName(i);
        // The factory index is kept so that patchOf can rebuild this preset's patch later.
        presets.push_back({static_cast<int>(i), name, std::string(ostrel::factoryPresetCategory(i)), slugOf(name)});
    }
    return presets;
}

std::unique_ptr<ostrel::PatchState> patchOf(const HostPreset& preset)
{
    // Any non-negative index is a factory preset, and the entry's patch is taken from a freshly
    // made factory preset.
    if (preset.factoryIndex >= 0)
        return std::make_unique<ostrel::PatchState>(
            ostrel::makeFactoryPreset(static_cast<std::size_t>(preset.factoryIndex)).patch);

    // The editor's Init: the default patch on the baseline engine, named "Init 808".
    auto init = std::make_unique<ostrel::PatchState>();
    // The engine and name are set after the reset so that they survive it.
    init->resetToDefault();
    init->soundEngineId = std::string(ostrel::baselineSoundContract().id);
    init->name = ostrel::kInitPatchName;
    return init;
}

std::array<float, ostrel::kParameterCount> portValues(const ostrel::PatchState& patch)
{
    // Values are placed by parameterIndex, not by descriptor order. A choice parameter's stored
    // value goes through choiceIndex, so its port gets the choice index as a float.
    std::array<float, ostrel::kParameterCount> values{};
    for (const auto& row : ostrel::kDescriptors)
    {
        const float value = patch.parameters[ostrel::parameterIndex(row.id)];
        values[ostrel::parameterIndex(row.id)] =
            row.discrete ? static_cast<float>(ostrel::choiceIndex(row, value)) : value;
    }
    return values;
}

std::string portSymbol(std::string_view key)
{
    // Every byte outside ASCII letters and digits becomes one '_', so the symbol keeps the key's
    // length: "synth.mode" gives "synth_mode".
    std::string symbol(key);
    for (auto& c : symbol)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            c = '_';
    return symbol;
}

std::string lv2ManifestEntries(const std::string& pluginUri, const std::vector<HostPreset>& presets)
{
    std::string ttl;
    std::string previousCollection;
    for (const auto& preset : presets)
    {
        // A bank entry is written whenever the collection differs from the preset before, so each
        // run of equal collections gets one bank entry. Init's empty collection is skipped.
        if (preset.collection.empty() || preset.collection == previousCollection)
            continue;
        previousCollection = preset.collection;
        ttl += cat({"<", bankUri(pluginUri, preset.collection), ">\n\ta pset:Bank ;\n\trdfs:label ",
                    quoted(preset.collection), " .\n\n"});
    }
    // Every preset, Init included, gets an entry pointing at presets/<slug>.ttl, a path relative
    // to the manifest.
    for (const auto& preset : presets)
        ttl += cat({"<", presetUri(pluginUri, preset), ">\n\ta pset:Preset ;\n\tlv2:appliesTo <", pluginUri,
                    "> ;\n\trdfs:seeAlso <presets/", preset.slug, ".ttl> .\n\n"});
    return ttl;
}

std::string lv2PresetFile(const std::string& pluginUri, const HostPreset& preset, const ostrel::PatchState& patch)
{
    // The prefixes are declared in every preset file because each file is read on its own.
    std::string ttl = kPrefixes;
    ttl += cat({"\n<", presetUri(pluginUri, preset), ">\n\ta pset:Preset ;\n\tlv2:appliesTo <", pluginUri, "> ;\n"});
    ttl += cat({"\trdfs:label ", quoted(preset.name), " ;\n"});
    // A comment marks a factory preset for some hosts (they take presets without one for the user's).
    const auto comment =
        preset.collection.empty() ? std::string("The initial sound") : cat({"Factory preset, ", preset.collection});
    ttl += cat({"\trdfs:comment ", quoted(comment), " ;\n"});
    // Init has no collection and therefore no pset:bank.
    if (!preset.collection.empty())
        ttl += cat({"\tpset:bank <", bankUri(pluginUri, preset.collection), "> ;\n"});

    const auto values = portValues(patch);
    // All ports go into one lv2:port object list: the first descriptor opens with " [", the rest
    // with " , [", and the state block follows after " ;".
    ttl += "\tlv2:port";
    for (const auto& row : ostrel::kDescriptors)
        ttl += cat({row.id == ostrel::kDescriptors[0].id ? " [\n" : " , [\n", "\t\tlv2:symbol ",
                    quoted(portSymbol(row.key)), " ;\n\t\tpset:value ",
                    floatLiteral(values[ostrel::parameterIndex(row.id)]), "\n\t]"});

    // The whole saved patch is also stored as state: the serialised document, framed as the
    // wrapper's LV2 state text, under the plug-in's StateString key.
    const auto document = ostrel::serializeState(patch);
    ttl += cat({" ;\n\tstate:state [\n\t\t<", pluginUri, ":StateString> ",
                quoted(wrapper::encodeLv2StateText(document.data(), document.size())), "\n\t] .\n"});
    return ttl;
}

std::string vst3PresetFile(const std::string& classIdHex, const std::string& componentState)
{
    // The header is 4 bytes "VST3", 4 for the version, 32 for the class ID in hex and 8 for the
    // chunk-list offset, 48 bytes in all. This requires classIdHex to have exactly 32 characters.
    constexpr std::uint64_t kHeaderSize = 4 + 4 + 32 + 8;
    std::string file = "VST3";
    appendLittleEndian(file, 1, 4); // format version
    file += classIdHex;
    // With a 100-byte state, the chunk list starts at 148.
    appendLittleEndian(file, kHeaderSize + componentState.size(), 8); // where the chunk list is
    file += componentState;
    // The list has one entry, "Comp", with offset 48 and the state's size, so it points back at
    // the component state written above.
    file += "List";
    appendLittleEndian(file, 1, 4);
    file += "Comp";
    appendLittleEndian(file, kHeaderSize, 8);
    appendLittleEndian(file, componentState.size(), 8);
    return file;
}

std::string vst3ComponentClassId(const std::string& manufacturerCode, const std::string& pluginCode)
{
    // The framework's component ID: 0xABCDEF01, 0x9182FAEB, then the two codes, each a
    // big-endian 32-bit word, written byte by byte in hex.
    std::string hex = "ABCDEF019182FAEB";
    char digits[3] = {};
    // A code shorter than four bytes is padded with zero bytes ("00"), and bytes after the fourth
    // are ignored. For example, "Abcd" adds 41626364.
    for (const auto* code : {&manufacturerCode, &pluginCode})
        for (std::size_t i = 0; i < 4; ++i)
        {
            std::snprintf(digits, sizeof(digits), "%02X",
                          static_cast<unsigned>(static_cast<unsigned char>(i < code->size() ? (*code)[i] : 0)));
            hex += digits;
        }
    return hex;
}

} // namespace gravlox::hostpresets

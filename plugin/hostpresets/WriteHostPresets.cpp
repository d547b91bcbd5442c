// Build step: writes the host presets (HostPresets.h).
//   gravlox_host_presets lv2 <LV2 bundle folder> <plug-in URI>
//       presets/<slug>.ttl in the bundle, and their entries at the end of its manifest.ttl
//   gravlox_host_presets vst3 <folder> <manufacturer code> <plug-in code>
//       "<name>.vstpreset" in the folder, which the setup command installs where VST3 hosts
//       look for a plug-in's presets
#include "plugin/hostpresets/HostPresets.h"
#include "state/PatchWriter.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace
{

namespace fs = std::filesystem;
using namespace gravlox::hostpresets;

// Everything after this line of manifest.ttl is ours: a rerun replaces it.
constexpr std::string_view kManifestMarker = "# Factory presets, written by gravlox_host_presets\n";

bool writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
        std::cerr << "cannot write " << path << "\n";
    return static_cast<bool>(out);
}

int writeLv2(const fs::path& bundle, const std::string& pluginUri)
{
    const auto presets = hostPresets();
    fs::create_directories(bundle / "presets");
    for (const auto& preset : presets)
        if (!writeFile(bundle / "presets" / (preset.slug + ".ttl"), lv2PresetFile(pluginUri, preset, *patchOf(preset))))
            return 1;

    std::string manifest;
    {
        std::ifstream in(bundle / "manifest.ttl", std::ios::binary);
        if (!in)
        {
            std::cerr << "cannot read " << (bundle / "manifest.ttl") << "\n";
            return 1;
        }
        manifest.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (const auto at = manifest.find(kManifestMarker); at != std::string::npos)
        manifest.resize(at);
    if (!manifest.empty() && !manifest.ends_with("\n\n"))
        manifest += manifest.ends_with("\n") ? "\n" : "\n\n";
    manifest += kManifestMarker;
    manifest += "\n";
    manifest += lv2ManifestEntries(pluginUri, presets);
    return writeFile(bundle / "manifest.ttl", manifest) ? 0 : 1;
}

int writeVst3(const fs::path& folder, const std::string& manufacturerCode, const std::string& pluginCode)
{
    fs::create_directories(folder);
    const auto classId = vst3ComponentClassId(manufacturerCode, pluginCode);
    for (const auto& preset : hostPresets())
        if (!writeFile(folder / (preset.name + ".vstpreset"),
                       vst3PresetFile(classId, ostrel::serializeState(*patchOf(preset)))))
            return 1;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string format = argc > 1 ? argv[1] : "";
    if (format == "lv2" && argc == 4)
        return writeLv2(argv[2], argv[3]);
    if (format == "vst3" && argc == 5)
        return writeVst3(argv[2], argv[3], argv[4]);
    std::cerr << "usage: gravlox_host_presets lv2 <bundle folder> <plug-in URI>\n"
                 "       gravlox_host_presets vst3 <folder> <manufacturer code> <plug-in code>\n";
    return 2;
}

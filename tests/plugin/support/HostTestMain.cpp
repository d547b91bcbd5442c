// Entry point of the tests that load the built plug-in binaries.
//
// The framework's LV2 host reads bundles only from its default places (~/.lv2 first), so the
// run gets a home folder of its own holding a link to the built bundle. HOME is set here, once,
// before any thread exists: changing the environment while a loaded plug-in's threads read it
// can crash them.
#include "plugin/support/JuceTestRun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{

class Lv2Home
{
  public:
    explicit Lv2Home(const std::filesystem::path& bundle)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "gravlox-host-home-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        folder = pattern;
        std::error_code error;
        std::filesystem::create_directory(folder / ".lv2", error);
        if (!error)
            std::filesystem::create_directory_symlink(bundle, folder / ".lv2" / bundle.filename(), error);
        if (error)
            std::fprintf(stderr, "could not link the LV2 bundle into %s: %s\n", folder.c_str(),
                         error.message().c_str());
        setenv("HOME", folder.c_str(), 1);
    }

    ~Lv2Home()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }

    Lv2Home(const Lv2Home&) = delete;
    Lv2Home& operator=(const Lv2Home&) = delete;

  private:
    std::filesystem::path folder;
};

} // namespace

int main(int argc, char** argv)
{
    const Lv2Home home(GRAVLOX_LV2_BUNDLE);
    return gravlox::test::runJuceTests(argc, argv);
}

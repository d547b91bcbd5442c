#include "plugin/FolderOpener.h"

#include "plugin/ExportJobs.h"

#include <chrono>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace gravlox
{

bool openFolderInFileBrowser(const std::filesystem::path& folder, ExportJobs& reaper)
{
    if (folder.empty())
        return false;
    std::string opener = "xdg-open";
    std::string argument = folder.string();
    char* arguments[] = {opener.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, opener.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return false;

    // The opener hands the folder to the file browser and ends; it is reaped here so that no
    // finished process is left behind. Cancelled (the processor going away) it is left to init.
    reaper.launch(
        [child](const std::atomic<bool>& cancelled)
        {
            while (!cancelled.load() && ::waitpid(child, nullptr, WNOHANG) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        });
    return true;
}

} // namespace gravlox

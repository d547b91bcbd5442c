#pragma once

#include <filesystem>

namespace gravlox
{

class ExportJobs;

// Opens `folder` in the desktop's file browser: starts "xdg-open" (found on PATH) with the
// folder as its one argument, through an argument vector and no shell, so that no character
// of the path is ever read as shell syntax. The opener is reaped by a job on `reaper`, which
// stops waiting for it when the jobs are cancelled. False when it could not be started.
bool openFolderInFileBrowser(const std::filesystem::path& folder, ExportJobs& reaper);

} // namespace gravlox

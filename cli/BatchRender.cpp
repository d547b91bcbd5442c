/*
 * Renders the whole factory preset list in parallel. renderAllPresets first creates the output
 * folder and checks every planned file against the overwrite rule. It then starts up to jobs minus
 * one worker threads and runs the same BatchRun::work loop on the calling thread. Threads take
 * preset indices from a shared atomic counter, so no index is handed to more than one thread, and
 * each preset goes into its own folder named by presetFolderName. A failure sets a stop flag, the
 * lowest failed index reported is kept, and result reports it once every thread has joined.
 */
#include "BatchRender.h"

#include "OutputFiles.h"
#include "PatchExport.h"
#include "PatchSource.h"
#include "presets/FactoryPresets.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ostrel::cli
{
namespace
{

// Stores the message only when the caller gave somewhere to put it, and always returns false, so
// callers can write return fail(...).
bool fail(std::string* error, std::string message)
{
    if (error != nullptr)
        *error = std::move(message);
    return false;
}

// One line on stderr: rewritten in place on a terminal, one line per preset in a log. A preset
// with a notice keeps its line on the terminal too.
class ProgressLine
{
  public:
    // interactive is true only when stderr is a terminal; it decides whether lines are overwritten
    // with a carriage return and erase-line, or printed one per preset.
    explicit ProgressLine(std::size_t presets) : total(presets), interactive(::isatty(STDERR_FILENO) == 1) {}

    void presetDone(std::size_t index, const std::string& notice)
    {
        // Threads finish presets concurrently, so the counter and the printed line change under
        // one lock; done counts completions, not indices, so "3/10" may name the seventh preset.
        const std::lock_guard lock(mutex);
        ++done;
        std::string line = factoryPresetName(index);
        if (!notice.empty())
            line += " (" + notice + ")";
        // On a terminal a line without a notice is left unterminated, so the next call's
        // "\r\033[K" overwrites it; lineOpen records this so finish can close the line.
        const bool keepLine = !interactive || !notice.empty();
        std::fprintf(stderr, "%sRendered %zu/%zu: %s%s", interactive ? "\r\033[K" : "", done, total,
                     line.c_str(), keepLine ? "\n" : "");
        lineOpen = !keepLine;
        std::fflush(stderr);
    }

    // Ends a line left open by the last presetDone, so later stderr text starts on its own line;
    // it takes no lock and is called by result after all workers have joined.
    void finish()
    {
        if (lineOpen)
            std::fputc('\n', stderr);
    }

  private:
    std::mutex mutex;
    std::size_t total;
    std::size_t done = 0;
    bool interactive;
    bool lineOpen = false;
};

// The index and message of a failed render, kept so that result can report it.
struct Failure
{
    std::size_t index;
    std::string message;
};

// Shared state of one batch: every thread calls work on the same object, which must outlive them
// all, and result is read only after they have joined.
class BatchRun
{
  public:
    BatchRun(const Options& settings, std::size_t presets)
        : options(settings), count(presets), progress(presets)
    {
    }

    void work()
    {
        for (;;)
        {
            // fetch_add gives each caller a distinct index; indices past count are dropped, so no
            // preset is taken twice.
            const std::size_t index = next.fetch_add(1);
            // A stop set by another thread's failure ends this loop before it takes new work;
            // renders already running still finish.
            if (index >= count || stop.load())
                return;
            std::string error;
            std::string notice;
            if (renderOne(index, notice, &error))
            {
                progress.presetDone(index, notice);
                continue;
            }
            const std::lock_guard lock(failureMutex);
            // Keeps the lowest failed index, so when several threads fail at once the report names
            // the earliest preset, whichever thread got the lock first.
            if (!failure || index < failure->index)
                failure = Failure{index, std::move(error)};
            stop.store(true);
        }
    }

    // Reads failure without the lock, so it must run after all workers have joined; a failure at
    // index 4 reads "preset N (name): message", with N from presetNumber(4).
    bool result(std::string* error)
    {
        progress.finish();
        if (!failure)
            return true;
        return fail(error, "preset " + std::to_string(presetNumber(failure->index)) + " (" +
                               factoryPresetName(failure->index) + "): " + failure->message);
    }

  private:
    bool renderOne(std::size_t index, std::string& notice, std::string* error) const
    {
        // Each preset writes into its own subfolder of the output folder, such as "<out>/001 Clean
        // 01".
        const std::filesystem::path folder =
            std::filesystem::path(options.outputFolder) / presetFolderName(index);
        if (!createOutputFolder(folder, error))
            return false;
        const auto preset = std::make_unique<FactoryPreset>(makeFactoryPreset(index));
        std::vector<std::filesystem::path> written;
        return exportPatch(preset->patch, options, folder, written, notice, error);
    }

    const Options& options;
    const std::size_t count;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex failureMutex;
    std::optional<Failure> failure;
    ProgressLine progress;
};

// With jobs at 0, uses the processor count clamped to 1..kMaxJobs, since hardware_concurrency may
// report 0; the result never exceeds the preset count, so 8 processors and 3 presets give 3.
unsigned jobCount(const Options& options, std::size_t presets)
{
    unsigned jobs = options.jobs;
    if (jobs == 0)
        jobs = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxJobs);
    return static_cast<unsigned>(std::min<std::size_t>(jobs, presets));
}

// Fails before anything is rendered when a file would be replaced unasked.
bool checkAllWritable(const Options& options, std::size_t count, std::string* error)
{
    // Checks every planned file of every preset before any render starts, so a refusal leaves no
    // partial batch; it stops at the first file that cannot be written.
    for (std::size_t index = 0; index < count; ++index)
    {
        const std::filesystem::path folder =
            std::filesystem::path(options.outputFolder) / presetFolderName(index);
        for (const std::filesystem::path& file : plannedFiles(options, folder))
        {
            if (!checkWritable(file, options.overwrite, error))
                return false;
        }
    }
    return true;
}

} // namespace

// Keeps letters, digits, space, hyphen and underscore, turns every other byte into '_' ("A/B"
// becomes "A_B"), then prefixes the preset number zero-padded to three digits and a space.
std::string presetFolderName(std::size_t index)
{
    std::string name = factoryPresetName(index);
    for (char& c : name)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == ' ' || c == '-' || c == '_';
        if (!plain)
            c = '_';
    }
    // Eight bytes hold six digits, the space and the terminator; snprintf truncates a longer
    // number instead of overflowing.
    char number[8];
    std::snprintf(number, sizeof number, "%03zu ", presetNumber(index));
    return number + name;
}

bool renderAllPresets(const Options& options, std::string* error)
{
    const std::size_t count = factoryPresetCount();
    // The top folder must exist before the per-file check, and the check runs before any thread
    // starts.
    if (!createOutputFolder(options.outputFolder, error) || !checkAllWritable(options, count, error))
        return false;

    BatchRun run(options, count);
    std::vector<std::thread> workers;
    const unsigned jobs = jobCount(options, count);
    // Starting a thread can throw std::system_error; the try keeps whatever threads were already
    // started.
    try
    {
        for (unsigned j = 1; j < jobs; ++j)
            workers.emplace_back([&run] { run.work(); });
    }
    catch (const std::system_error&)
    {
        // Fewer threads than asked for: the ones running share the work.
    }
    // The calling thread works too, so jobs threads run in total and a single job starts no extra
    // thread.
    run.work();
    for (std::thread& worker : workers)
        worker.join();
    // Joining first ensures no worker still touches failure or the progress line when result reads
    // them.
    return run.result(error);
}

} // namespace ostrel::cli

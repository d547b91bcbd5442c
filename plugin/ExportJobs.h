#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace gravlox
{

// Owns the export workers. The processor keeps one for its whole life, so an export started from
// the editor runs on when the editor closes, and the processor's destructor waits for it: no
// export runs once the plug-in's code may be unloaded.
class ExportJobs
{
  public:
    // A job checks `cancelled` between its steps and stops early once it is set.
    using Job = std::function<void(const std::atomic<bool>& cancelled)>;

    ExportJobs() = default;
    ExportJobs(const ExportJobs&) = delete;
    ExportJobs& operator=(const ExportJobs&) = delete;
    ~ExportJobs();

    // Runs the job on a thread of its own. False when no thread could be started, or once
    // cancelAndWait has begun.
    bool launch(Job job);

    // Asks every running job to stop and waits until all have ended. Later launches fail.
    void cancelAndWait();

    std::size_t runningJobs() const;

  private:
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    void joinFinished(); // with `mutex` held

    mutable std::mutex mutex;
    std::vector<Worker> workers;
    std::atomic<bool> cancelled{false};
};

} // namespace gravlox

/*
 * Runs each export job on a thread of its own and keeps the threads in a list guarded by the
 * mutex. Each thread raises its own shared finished flag when its job returns. launch joins and
 * drops finished threads before it adds a new one. cancelAndWait raises the flag all jobs see and
 * joins every thread.
 */
#include "plugin/ExportJobs.h"

#include <algorithm>
#include <system_error>

namespace gravlox
{

ExportJobs::~ExportJobs()
{
    cancelAndWait();
}

bool ExportJobs::launch(Job job)
{
    const std::lock_guard lock(mutex);
    // Once cancellation has begun, no new thread is started, so cancelAndWait's join covers every
    // job.
    if (cancelled.load())
        return false;
    joinFinished();

    try
    {
        // The reserve comes first because a push_back that threw after the thread had started
        // would destroy a joinable std::thread, which calls std::terminate.
        workers.reserve(workers.size() + 1); // so that storing the started thread cannot fail
        // Both the thread and its Worker entry hold the flag, so it lives until both are done with
        // it.
        auto finished = std::make_shared<std::atomic<bool>>(false);
        std::thread thread(
            [this, finished, job = std::move(job)]
            {
                try
                {
                    job(cancelled);
                }
                catch (...)
                {
                    // A job reports its own failures; nothing may escape the thread.
                }
                // The flag is raised after the job has returned, so joining a flagged thread waits
                // at most for the thread to exit.
                finished->store(true);
            });
        workers.push_back({std::move(thread), std::move(finished)});
    }
    catch (const std::system_error&)
    {
        return false;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

void ExportJobs::cancelAndWait()
{
    std::vector<Worker> running;
    {
        const std::lock_guard lock(mutex);
        cancelled.store(true);
        // The workers are taken out under the lock and joined outside it, so runningJobs() and
        // launch() never wait on a join.
        running.swap(workers);
    }
    for (Worker& worker : running)
        worker.thread.join();
}

std::size_t ExportJobs::runningJobs() const
{
    const std::lock_guard lock(mutex);
    return static_cast<std::size_t>(std::count_if(
        workers.begin(), workers.end(), [](const Worker& worker) { return !worker.finished->load(); }));
}

void ExportJobs::joinFinished()
{
    // partition moves unfinished workers to the front, so only finished threads are joined and
    // erased.
    const auto done = std::partition(workers.begin(), workers.end(),
                                     [](const Worker& worker) { return !worker.finished->load(); });
    for (auto it = done; it != workers.end(); ++it)
        it->thread.join();
    workers.erase(done, workers.end());
}

} // namespace gravlox

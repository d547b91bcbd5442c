/*
 * Keeps the undo record: record cuts off the redoable tail before appending and trims from the
 * front, while extendLast rewrites the newest step in place.
 */
#include "ui/editor/EditHistory.h"

#include <utility>

namespace gravlox
{

bool EditHistory::record(HistoryStep step)
{
    if (step.before == step.after)
        return false;
    // With the cursor at 3 of 5 steps, steps 3 and 4 are dropped, so a new step ends redo.
    steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(cursor), steps.end());
    steps.push_back(std::move(step));
    while (steps.size() > maximumSteps)
        steps.pop_front();
    cursor = steps.size();
    return true;
}

bool EditHistory::extendLast(const SoundSnapshot& after)
{
    if (!canUndo() || cursor != steps.size())
        return false;
    steps.back().after = after;
    // Equal snapshots leave no step to undo.
    if (steps.back().before == steps.back().after)
    {
        // The gesture came back to where it started.
        steps.pop_back();
        cursor = steps.size();
    }
    return true;
}

void EditHistory::undone() noexcept
{
    if (cursor > 0)
        --cursor;
}

void EditHistory::redone() noexcept
{
    if (cursor < steps.size())
        ++cursor;
}

void EditHistory::clear() noexcept
{
    steps.clear();
    cursor = 0;
}

} // namespace gravlox

#pragma once

#include "ui/editor/SoundSnapshot.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <deque>

namespace gravlox
{

// What a sound was when it was loaded or last saved: the editor marks it as edited when its
// parameters (normalised), curves or pattern differ.
struct UneditedSound
{
    ostrel::PatchEdit edit;
    std::array<float, ostrel::kParameterCount> parameters{};
};

// One undoable action: its name as the user would give it ("Step 7 pitch") and the whole sound
// before and after it; for an action that replaced the sound, what each sound was unedited.
struct HistoryStep
{
    juce::String name;
    SoundSnapshot before;
    SoundSnapshot after;
    UneditedSound uneditedBefore{};
    UneditedSound uneditedAfter{};
};

// The editor's undo history: a bounded list of steps and a cursor between the steps that can
// be undone and those that can be redone. It only keeps the record; applying a step is the
// edit session's job. Message thread only.
class EditHistory
{
  public:
    static constexpr std::size_t kDefaultLimit = 100;

    explicit EditHistory(std::size_t limit = kDefaultLimit) : maximumSteps(limit < 1 ? 1 : limit) {}

    // Adds a step after the cursor, dropping every step that could have been redone and, past
    // the limit, the oldest. A step that changed nothing is not kept; false then.
    bool record(HistoryStep step);
    // Replaces the newest step's result (a drag that goes on after its step was recorded);
    // false when there is no step to undo.
    bool extendLast(const SoundSnapshot& after);

    bool canUndo() const noexcept { return cursor > 0; }
    bool canRedo() const noexcept { return cursor < steps.size(); }
    // The step undo or redo would apply; null when there is none.
    const HistoryStep* nextUndo() const noexcept { return canUndo() ? &steps[cursor - 1] : nullptr; }
    const HistoryStep* nextRedo() const noexcept { return canRedo() ? &steps[cursor] : nullptr; }
    // Move the cursor once the step has been applied.
    void undone() noexcept;
    void redone() noexcept;

    void clear() noexcept;
    std::size_t size() const noexcept { return steps.size(); }
    std::size_t limit() const noexcept { return maximumSteps; }

  private:
    std::deque<HistoryStep> steps;
    std::size_t cursor = 0; // steps[0 .. cursor) can be undone, steps[cursor ..) redone
    std::size_t maximumSteps;
};

} // namespace gravlox

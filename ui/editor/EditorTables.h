/*
 * Fixed tables the editor reads by index. Entry i of each macro table belongs to the same knob,
 * and entry i of each pad table to the same pad. A page number picks both its name and its blurb,
 * which paint indexes with currentPage. The static_assert ties the root pad's note to the model's
 * reference note at compile time.
 */
#pragma once

#include "model/PatchState.h"

#include <array>

namespace gravlox::editor
{

// The MAKE page's eight macro knobs.
inline constexpr std::array<const char*, 8> kMacroIds{"synth.tune",   "synth.length",    "synth.punch",
                                                      "synth.weight", "synth.harmonics", "dynamics.amount",
                                                      "tape.amount",  "output.level"};
// The labels go by position with kMacroIds, so "Squeeze" labels dynamics.amount and "Level" labels
// output.level.
inline constexpr std::array<const char*, 8> kMacroNames{"Tune",      "Length",  "Punch", "Weight",
                                                        "Harmonics", "Squeeze", "Tape",  "Level"};

// The footer's audition pads: note name, MIDI note and computer key of each.
inline constexpr int kPadCount = 7;
// Index 3 is MIDI note 36; the static_assert below fails the build unless this equals
// ostrel::kReferenceNote.
inline constexpr int kRootPad = 3; // C1
inline constexpr std::array<const char*, kPadCount> kPreviewNoteNames{"G0", "A0", "B0", "C1",
                                                                      "D1", "E1", "G1"};
inline constexpr std::array<int, kPadCount> kPreviewNotes{31, 33, 35, 36, 38, 40, 43};
// The keys run z to m along the bottom letter row, in the same order as the notes.
inline constexpr std::array<char, kPadCount> kPreviewKeys{'z', 'x', 'c', 'v', 'b', 'n', 'm'};
static_assert(kPreviewNotes[kRootPad] == ostrel::kReferenceNote);

// Pages and their header texts.
inline constexpr int kPageCount = 4;
// These page numbers index kPageNames and kPageBlurbs, and they must stay below kPageCount.
inline constexpr int kMakePage = 0;
inline constexpr int kSculptPage = 1;
inline constexpr int kSequencePage = 2;
inline constexpr int kExportPage = 3;
inline constexpr std::array<const char*, kPageCount> kPageNames{"MAKE", "SCULPT", "SEQUENCE", "EXPORT"};
inline constexpr std::array<const char*, kPageCount> kPageBlurbs{
    "Play first. Eight controls shape a finished, tuned 808.",
    "Circuit, transient, dynamics, tape and envelope detail.",
    "64 steps with slides, ratchets, locks and probability.",
    "Phase-aligned stems and MIDI, dragged straight into your DAW.",
};

// The SCULPT page's tabs; the last holds the curve editor.
inline constexpr int kSculptTabCount = 5;
// The curves tab is the last of the five entries, index 4 in kSculptTabNames.
inline constexpr int kCurvesTab = 4;
inline constexpr std::array<const char*, kSculptTabCount> kSculptTabNames{
    "Engine", "Attack & Tone", "Dynamics & Output", "Tape", "Curves"};

} // namespace gravlox::editor

#pragma once

#include "plugin/EditorModel.h"
#include "presets/UserPresetStore.h"
#include "ui/editor/PresetSearch.h"
#include "ui/editor/PresetSelector.h"

#include <optional>
#include <vector>

namespace gravlox
{

// The preset selector's items: "Init 808", one submenu per factory collection (presets without
// a collection at the top level), and a "User" submenu with the user's presets, a preset whose
// file does not read listed as unavailable. Item ids: Init 1, factory preset i at i + 2, user
// preset k at kFirstUserPresetId + k.
namespace presetMenu
{

inline constexpr int kInitId = 1;
inline constexpr int kFirstFactoryId = 2;
inline constexpr int kFirstUserPresetId = 10000;
inline constexpr int kSearchId = 9000; // "Search presets...": opens the search, selects nothing

// Fills `selector` anew (its selection is cleared without notification).
void fill(PresetSelector& selector, const EditorModel& model, const std::vector<ostrel::UserPresetEntry>& users);

// Every name the selector lists (unavailable user presets left out), for the search.
std::vector<PresetSearch::Entry> searchEntries(const EditorModel& model,
                                               const std::vector<ostrel::UserPresetEntry>& users);

// The order "<" and ">" step through: the factory presets, then the user presets that read.
std::vector<int> steppingOrder(int factoryCount, const std::vector<ostrel::UserPresetEntry>& users);

// The id "<" (-1) or ">" (+1) moves to from `shownId` (0 when nothing in the order is shown,
// Init included): from nothing, ">" goes to the first and "<" to the last; at the ends it wraps.
int stepped(const std::vector<int>& order, int shownId, int direction);

} // namespace presetMenu

// The user's presets folder, or nothing when neither XDG_DATA_HOME nor a home folder is known.
std::optional<ostrel::UserPresetStore> openUserPresetStore();

} // namespace gravlox

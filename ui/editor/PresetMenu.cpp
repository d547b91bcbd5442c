/*
 * Builds the preset selector's menu, the search list and the step order from one id scheme, so an
 * id from the menu, the search or stepping means the same preset. Init is 1, factory preset i is i
 * + 2 and user preset k is kFirstUserPresetId + k. A user preset's id stays tied to its index in
 * `users` even where an unavailable one is skipped. openUserPresetStore opens the store only when
 * the presets folder resolves.
 */
#include "ui/editor/PresetMenu.h"

#include "plugin/Utf8Text.h"
#include "presets/FactoryPresets.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace gravlox
{

namespace presetMenu
{

void fill(PresetSelector& selector, const EditorModel& model, const std::vector<ostrel::UserPresetEntry>& users)
{
    // Clearing first keeps a refill from duplicating items.
    selector.clear(juce::dontSendNotification);
    auto& root = *selector.getRootMenu();
    root.addItem(kSearchId, "Search presets...");
    root.addSeparator();
    root.addItem(kInitId, "Init 808");

    // One submenu per collection, in the order the collections first appear.
    const int count = static_cast<int>(ostrel::factoryPresetCount());
    // Linear lookups keep collections in the order they first appear.
    std::vector<std::string_view> collections;
    for (int i = 0; i < count; ++i)
    {
        const auto category = ostrel::factoryPresetCategory(static_cast<std::size_t>(i));
        if (std::find(collections.begin(), collections.end(), category) == collections.end())
            collections.push_back(category);
    }
    for (const auto collection : collections)
    {
        juce::PopupMenu submenu;
        for (int i = 0; i < count; ++i)
            if (ostrel::factoryPresetCategory(static_cast<std::size_t>(i)) == collection)
            {
                const auto name = model.factoryPresetName(static_cast<std::size_t>(i));
                // Presets with an empty collection go straight into the root menu, where they fall
                // in; no submenu is made for them.
                if (collection.empty())
                    root.addItem(i + kFirstFactoryId, name);
                else
                    submenu.addItem(i + kFirstFactoryId, name);
            }
        if (!collection.empty())
            root.addSubMenu(toJuce(collection), submenu);
    }

    juce::PopupMenu user;
    for (std::size_t k = 0; k < users.size(); ++k)
    {
        const auto& entry = users[k];
        const auto name = toJuce(entry.name);
        // An unreadable preset stays listed but disabled, with its problem text, and keeps id k.
        juce::PopupMenu::Item item(entry.available ? name
                                                   : name + " (unavailable: " + toJuce(entry.problem) + ")");
        item.itemID = kFirstUserPresetId + static_cast<int>(k);
        item.isEnabled = entry.available;
        user.addItem(std::move(item));
    }
    // The section header keeps the "User" submenu from being empty.
    if (users.empty())
        user.addSectionHeader("No presets saved yet");
    root.addSubMenu("User", user);
}

std::vector<PresetSearch::Entry> searchEntries(const EditorModel& model,
                                               const std::vector<ostrel::UserPresetEntry>& users)
{
    // Init has no collection.
    std::vector<PresetSearch::Entry> entries{{"Init 808", {}, kInitId}};
    const int count = static_cast<int>(ostrel::factoryPresetCount());
    for (int i = 0; i < count; ++i)
    {
        const auto index = static_cast<std::size_t>(i);
        entries.push_back(
            {model.factoryPresetName(index), toJuce(ostrel::factoryPresetCategory(index)), i + kFirstFactoryId});
    }
    for (std::size_t k = 0; k < users.size(); ++k)
        if (users[k].available)
            entries.push_back({toJuce(users[k].name), "User", kFirstUserPresetId + static_cast<int>(k)});
    return entries;
}

std::vector<int> steppingOrder(int factoryCount, const std::vector<ostrel::UserPresetEntry>& users)
{
    std::vector<int> order;
    for (int i = 0; i < factoryCount; ++i)
        order.push_back(i + kFirstFactoryId);
    for (std::size_t k = 0; k < users.size(); ++k)
        if (users[k].available)
            order.push_back(kFirstUserPresetId + static_cast<int>(k));
    return order;
}

int stepped(const std::vector<int>& order, int shownId, int direction)
{
    // With nothing to step through, the shown id is returned unchanged.
    if (order.empty())
        return shownId;
    const auto at = std::find(order.begin(), order.end(), shownId);
    const int size = static_cast<int>(order.size());
    if (at == order.end())
        return direction > 0 ? order.front() : order.back();
    const int position = static_cast<int>(at - order.begin());
    // Adding size - 1 instead of subtracting 1 keeps the index non-negative: with 5 entries, "<"
    // from position 0 gives (0 + 4) % 5 = 4, the last.
    return order[static_cast<std::size_t>((position + (direction > 0 ? 1 : size - 1)) % size)];
}

} // namespace presetMenu

std::optional<ostrel::UserPresetStore> openUserPresetStore()
{
    std::filesystem::path folder;
    // Nothing is returned when the folder cannot be resolved.
    if (!ostrel::userPresetFolder(folder, nullptr))
        return std::nullopt;
    return ostrel::UserPresetStore(folder);
}

} // namespace gravlox

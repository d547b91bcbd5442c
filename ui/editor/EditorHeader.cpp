#include "ui/editor/EditorHeader.h"

#include "model/PatchState.h"
#include "model/SoundContract.h"
#include "plugin/Utf8Text.h"
#include "presets/FactoryPresets.h"
#include "ui/controls/Theme.h"
#include "ui/editor/Caption.h"

#include <cmath>
#include <memory>
#include <optional>

namespace gravlox
{

namespace
{

constexpr int kInitId = 1;
constexpr int kFirstPresetId = 2;
constexpr juce::uint32 kRefusalMilliseconds = 4000;
constexpr float kSilentPeak = 0.0001f; // the readout shows "-inf dBFS" at or below it

const char* const kStaleConfirmation = "Recovery confirmation is missing or stale";

int presetCount()
{
    return static_cast<int>(ostrel::factoryPresetCount());
}

// The selector id "<" (-1) or ">" (+1) moves to from `selectedId` (0 when nothing is
// selected): "<" from Init, nothing or the first preset goes to the last preset; ">" from
// Init or nothing goes to the first, from the last back to the first.
int steppedPresetId(int selectedId, int direction)
{
    const int n = presetCount();
    if (direction < 0)
        return (n + std::max(selectedId, 2) - 3) % n + 2;
    return (n + std::max(selectedId, 1) - 1) % n + 2;
}

} // namespace

EditorHeader::EditorHeader(EditSession& editSession) : session(editSession), model(editSession.model)
{
    soundStatusLabel.setComponentID("sound-status");
    soundStatusLabel.setFont(theme::font(10.5f, true));
    soundStatusLabel.setJustificationType(juce::Justification::centred);
    outputMeter.setTitle("Output level");
    peakLabel.setFont(theme::font(11.5f, true));
    peakLabel.setColour(juce::Label::textColourId, theme::muted);
    peakLabel.setJustificationType(juce::Justification::centredRight);
    peakLabel.setText("-inf dBFS", juce::dontSendNotification);
    styleCaption(outputCaption, "OUTPUT");
    outputCaption.setJustificationType(juce::Justification::centredLeft);
    for (auto* c :
         std::initializer_list<juce::Component*>{&previousButton, &nextButton, &selector, &soundStatusLabel,
                                                 &outputMeter, &peakLabel, &outputCaption})
        addAndMakeVisible(c);

    previousButton.setTitle("Previous preset");
    previousButton.setTooltip("Previous preset");
    previousButton.onClick = [this] { stepPreset(-1); };
    nextButton.setTitle("Next preset");
    nextButton.setTooltip("Next preset");
    nextButton.onClick = [this] { stepPreset(1); };

    selector.setComponentID("preset-selector");
    selector.setTitle("Factory preset");
    selector.setDescription("Browse factory patches by collection, then edit the sound and pattern");
    selector.setTooltip(selector.getDescription());
    selector.setTextWhenNothingSelected("Choose a replacement sound");
    selector.addItem("Init 808", kInitId);
    std::string_view previousCategory;
    for (int i = 0; i < presetCount(); ++i)
    {
        const auto index = static_cast<std::size_t>(i);
        const auto category = ostrel::factoryPresetCategory(index);
        if (!category.empty() && category != previousCategory)
            selector.addSectionHeading(
                toJuce(category));
        previousCategory = category;
        selector.addItem(model.factoryPresetName(index), i + kFirstPresetId);
    }
    selector.onChange = [this] { requestPresetSelection(selector.getSelectedId() - kFirstPresetId); };
    selector.onStep = [this](int direction) { stepPreset(direction); };
}

void EditorHeader::stepPreset(int direction)
{
    selector.setSelectedId(steppedPresetId(selector.getSelectedId(), direction), juce::sendNotificationSync);
}

void EditorHeader::syncPresetSelector()
{
    const auto status = model.soundStatus();
    session.syncedRevision = status.revision;
    if (status.stateRetained)
    {
        presetShown = -1;
        selector.setSelectedId(0, juce::dontSendNotification);
        return;
    }

    const auto name = toJuce(model.snapshotForExport().name);
    presetShown = 0;
    for (int i = 0; i < presetCount(); ++i)
        if (model.factoryPresetName(static_cast<std::size_t>(i)) == name)
        {
            presetShown = i + 1;
            break;
        }
    selector.setSelectedId(presetShown + 1, juce::dontSendNotification);
}

void EditorHeader::requestPresetSelection(int index)
{
    const int selectedId = index + kFirstPresetId;
    if (selectedId == presetShown + 1 || selectedId < kInitId)
        return;

    const auto status = model.soundStatus();
    if (!status.stateRetained)
    {
        applyPresetSelection(index, false, 0);
        return;
    }

    // The choice only takes effect once confirmed; until then the selector shows what plays.
    selector.setSelectedId(presetShown + 1, juce::dontSendNotification);

    const juce::Component::SafePointer<EditorHeader> header(this);
    const std::uint64_t token = status.revision;
    juce::AlertWindow::showOkCancelBox(
        juce::MessageBoxIconType::WarningIcon, "Replace retained project state?",
        toJuce(status.message) +
            "\n\nReplacing it here permanently removes these unread bytes from this plug-in instance. Save "
            "a copy of the DAW project first so you can reopen the retained state with a compatible build.",
        "Replace state", "Keep retained state", alertOwner(),
        juce::ModalCallbackFunction::create(
            [header, index, token](int result)
            {
                if (result == 1 && header != nullptr)
                    header->applyPresetSelection(index, true, token);
            }));
}

void EditorHeader::applyPresetSelection(int index, bool confirmed, std::uint64_t token)
{
    const bool allowed = !confirmed || token != 0;
    const auto expectedRevision = confirmed ? std::optional<std::uint64_t>(token) : std::nullopt;
    const auto submit = [&](const ostrel::PatchState& patch, juce::String& error)
    {
        if (!allowed)
        {
            error = kStaleConfirmation;
            return false;
        }
        return model.enqueuePatchState(
            patch, &error, {.recover = confirmed, .notifyHost = true, .expectedRevision = expectedRevision});
    };

    juce::String error;
    bool accepted = false;
    if (index < 0)
    {
        auto init = std::make_unique<ostrel::PatchState>();
        init->resetToDefault();
        init->soundEngineId = std::string(ostrel::baselineSoundContract().id);
        init->name = "Init 808";
        accepted = submit(*init, error);
    }
    else if (index >= presetCount())
    {
        error = "Factory preset index is out of range";
    }
    else
    {
        const auto preset = std::make_unique<ostrel::FactoryPreset>(
            ostrel::makeFactoryPreset(static_cast<std::size_t>(index)));
        accepted = submit(preset->patch, error);
    }

    if (accepted)
    {
        presetShown = index + 1;
        selector.setSelectedId(index + kFirstPresetId, juce::dontSendNotification);
        session.syncedRevision = model.soundStatus().revision;
        if (onPatchReplaced)
            onPatchReplaced();
        return;
    }

    syncPresetSelector();
    showRefusal(error);
    refreshSoundStatus();
}

void EditorHeader::showRefusal(const juce::String& text)
{
    // The SEQUENCE page's step hint shows refusals too; the header shows it where the user is.
    if (onRefused)
        onRefused(text);
    refusal = text;
    refusalUntil = juce::Time::getMillisecondCounter() + kRefusalMilliseconds;
}

void EditorHeader::refreshSoundStatus()
{
    const auto status = model.soundStatus();
    const bool retained = status.stateRetained;
    const auto engine = toJuce(status.engineName);
    const auto message = toJuce(status.message);
    const auto required = toJuce(status.requiredEngineId);

    // A refused preset choice holds the line for a few seconds; the rules below resume after.
    const bool showingRefusal = refusal.isNotEmpty() && juce::Time::getMillisecondCounter() < refusalUntil;
    if (!showingRefusal)
        refusal.clear();
    soundStatusLabel.setText(showingRefusal                ? refusal
                             : retained                    ? juce::String("Saved sound unavailable")
                             : status.settingsUnreadable   ? juce::String("Settings unreadable / Init")
                             : status.provenanceUnverified ? engine + " / Legacy source unverified"
                                                           : engine + " / PROTECTED",
                             juce::dontSendNotification);
    soundStatusLabel.setTooltip(message);
    soundStatusLabel.setColour(juce::Label::textColourId,
                               showingRefusal || retained                               ? theme::hot
                               : status.settingsUnreadable || status.provenanceUnverified ? theme::hotSoft
                                                                                          : theme::muted);

    if (onRetainedState)
        onRetainedState(retained, required);

    if (retained)
    {
        presetShown = -1;
        selector.setSelectedId(0, juce::dontSendNotification);
    }
    else if (wasRetained || status.revision != session.syncedRevision)
    {
        // Leaving a retained state, or a patch the host restored: show what now plays. A preset
        // chosen here has already refreshed the pages.
        const bool changedElsewhere = status.revision != session.syncedRevision;
        syncPresetSelector();
        if (changedElsewhere && onPatchChangedElsewhere)
            onPatchChangedElsewhere();
    }
    wasRetained = retained;

    if (!retained)
    {
        recoveryAlertShown = false;
    }
    else if (!recoveryAlertShown)
    {
        recoveryAlertShown = true;
        // Opened from a posted message: in a Linux VST3 the host builds the editor on its own thread
        // while holding the message manager's lock, and opening an alert there would wait for the
        // blocked message thread forever.
        juce::MessageManager::callAsync(
            [editor = juce::Component::SafePointer<EditorHeader>(this), message]
            {
                if (editor == nullptr)
                    return;
                juce::AlertWindow::showMessageBoxAsync(
                    juce::MessageBoxIconType::WarningIcon, "Project sound unavailable",
                    message +
                        "\n\nSave a project copy, then install a compatible version. Choosing Init or a "
                        "factory preset replaces the retained state.",
                    "Keep state protected", editor->alertOwner());
            });
    }
}

juce::Component* EditorHeader::alertOwner()
{
    // Alerts are centred on the whole window, not on the header.
    auto* parent = getParentComponent();
    return parent != nullptr ? parent : this;
}

bool EditorHeader::atRest() const noexcept
{
    return outputMeter.level <= 0.0f && outputMeter.peakHold <= 0.0f && displayPeak <= kSilentPeak &&
           refusal.isEmpty();
}

void EditorHeader::updateMeter()
{
    const float peak = model.takeOutputPeak();

    const float level = outputMeter.level;
    const float hold = outputMeter.peakHold;
    outputMeter.takePeak(peak);
    if (outputMeter.level != level || outputMeter.peakHold != hold)
        outputMeter.repaint(); // an idle meter costs no drawing

    displayPeak = std::max(displayPeak * 0.9f, peak);
    const auto text = displayPeak > kSilentPeak
                          ? juce::String(std::max(20.0f * std::log10(displayPeak), -100.0f), 1) + " dBFS"
                          : juce::String("-inf dBFS");
    peakLabel.setText(text, juce::dontSendNotification);
}

namespace
{

constexpr int kMargin = 22;      // left and right, as the editor's
constexpr int kBrandWidth = 260; // the wordmark's room
constexpr int kMeterWidth = 220; // at most; a quarter of what the wordmark leaves
constexpr int kMeterBlockHeight = 44;
constexpr int kPresetBlockHeight = 74;
constexpr int kPresetBlockWidth = 560; // at most
constexpr int kMeterGap = 24;          // between the preset block and the meter
constexpr int kStepButtonWidth = 40;
constexpr int kSelectorGap = 6;
constexpr int kWordmarkTop = 32;
constexpr int kWordmarkHeight = 34;

juce::Font wordmarkFont()
{
    return theme::font(27.0f, true).withExtraKerningFactor(-0.03f);
}

} // namespace

void EditorHeader::resized()
{
    const int contentWidth = std::max(getWidth() - 2 * kMargin, 0);
    const int height = std::max(getHeight(), 12);

    const int brand = std::min(contentWidth, kBrandWidth);
    int rest = contentWidth - brand;
    const int meterWidth = std::min(rest / 4, kMeterWidth);
    const int meterTop = (height - kMeterBlockHeight) / 2;
    const int meterX = kMargin + contentWidth - meterWidth;
    peakLabel.setBounds(meterX, meterTop + 12, meterWidth + 4, 20);
    outputCaption.setBounds(meterX - 4, meterTop + 12, meterWidth + 4, 20);
    outputMeter.setBounds(meterX, meterTop + 36, meterWidth, 8);

    // The preset block, centred between the wordmark and the meter.
    rest -= meterWidth + std::min(rest - meterWidth, kMeterGap);
    const int blockWidth = std::min(rest, kPresetBlockWidth);
    const int blockX = kMargin + brand + (rest - blockWidth) / 2;
    const int blockTop = (height - kPresetBlockHeight) / 2;
    soundStatusLabel.setBounds(blockX, blockTop + 12, blockWidth, 18);
    const int previousWidth = std::min(rest, kStepButtonWidth);
    const int nextWidth = std::min(blockWidth - previousWidth, kStepButtonWidth);
    previousButton.setBounds(blockX, blockTop + 34, previousWidth, 40);
    nextButton.setBounds(blockX + blockWidth - nextWidth, blockTop + 34, nextWidth, 40);
    selector.setBounds(blockX + previousWidth + kSelectorGap, blockTop + 34,
                       std::max(blockWidth - previousWidth - nextWidth - 2 * kSelectorGap, 0), 40);
}

void EditorHeader::paint(juce::Graphics& g)
{
    // Wordmark: "GRAVLOX " in ink, "808" in the accent right after it.
    const int brand = std::min(std::max(getWidth() - 2 * kMargin, 0), kBrandWidth);
    const auto font = wordmarkFont();
    const juce::String name = "GRAVLOX ";
    const int nameWidth = juce::roundToInt(font.getStringWidthFloat(name));
    g.setFont(font);
    g.setColour(theme::ink);
    g.drawText(name, kMargin, kWordmarkTop, brand, kWordmarkHeight, juce::Justification::centredLeft, false);
    g.setColour(theme::hot);
    g.drawText("808", kMargin + nameWidth, kWordmarkTop, std::max(brand - nameWidth, 0), kWordmarkHeight,
               juce::Justification::centredLeft, false);
}

} // namespace gravlox

/*
 * Builds an uppercased caption above a combo box for one choice parameter. The constructor looks
 * the parameter up, fills the box with its choices and binds the two with an attachment, and
 * resized stacks caption and box.
 */
#include "ui/controls/ParameterChoice.h"

#include "ui/controls/Theme.h"

namespace gravlox
{

ParameterChoice::ParameterChoice(juce::AudioProcessorValueTreeState& tree, std::string_view identifier)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*>(
        tree.getParameter(juce::String::fromUTF8(identifier.data(), static_cast<int>(identifier.size()))));

    const auto name = choice != nullptr ? choice->getName(64) : juce::String();
    caption.setText(name.toUpperCase(), juce::dontSendNotification);
    caption.setFont(theme::font(10.0f, true).withExtraKerningFactor(0.16f));
    caption.setColour(juce::Label::textColourId, theme::muted);

    if (choice != nullptr)
    {
        // IDs start at 1 because a JUCE ComboBox reserves 0 for "nothing selected"; items are
        // added in the parameter's choice order, so each item's index equals its choice index.
        int itemId = 1;
        for (const auto& text : choice->choices)
            box.addItem(text, itemId++);
        box.setTitle(name);
        attachment = std::make_unique<juce::ComboBoxParameterAttachment>(*choice, box);
    }

    addAndMakeVisible(caption);
    addAndMakeVisible(box);
}

ParameterChoice::~ParameterChoice() = default;

void ParameterChoice::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The caption takes up to 16 px, the gap up to 4 and the box the rest, capped at 34; for h =
    // 60 that gives caption 16, box at y 20 and 34 high.
    const int c = juce::jmin(h, 16);
    const int g = juce::jmin(h - c, 4);
    caption.setBounds(0, 0, w, c);
    box.setBounds(0, c + g, w, juce::jmin(h - c - g, 34));
}

} // namespace gravlox

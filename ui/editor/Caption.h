#pragma once

#include "ui/controls/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace gravlox
{

// A small caption label over a control ("OUTPUT", "TEMPO").
inline void styleCaption(juce::Label& label, const juce::String& text)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(theme::font(10.5f, true).withExtraKerningFactor(0.16f));
    label.setColour(juce::Label::textColourId, theme::muted);
}

} // namespace gravlox

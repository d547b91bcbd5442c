#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's palette and typeface.
namespace gravlox::theme
{

inline const juce::Colour background{0xFF1B1C19u};  // window background
inline const juce::Colour panel{0xFF242620u};       // panel fill
inline const juce::Colour panelRaised{0xFF30332Bu}; // buttons, boxes, menus, tooltips, knob body
inline const juce::Colour sunk{0xFF1F211Cu};        // knob well, text boxes, meters
inline const juce::Colour ink{0xFFEEEEDEu};         // primary text and pointers
inline const juce::Colour muted{0xFFB6B8A8u};       // secondary text, arrows
inline const juce::Colour dim{0xFF969C8Bu};         // disabled content, subtitles, hints
inline const juce::Colour hot{0xFFED8D64u};         // value arcs, on states, highlights, caret
inline const juce::Colour hotSoft{0xFFEDB194u};
inline const juce::Colour accent{0xFFFFA04Au};
inline const juce::Colour ready{0xFF85DCA1u}; // positive status
inline const juce::Colour line{0xFF43483Bu};  // outlines and separators
inline const juce::Colour track{0xFF484E40u}; // unfilled tracks, switch off, scroll thumbs
inline const juce::Colour onHot{0xFF180F0Cu}; // dark text and marks drawn on `hot`

// The editor's font at `height`, regular or bold. The typeface is compiled into the binary,
// so text looks and measures the same on every machine.
juce::Font font(float height, bool bold);

// The embedded typeface itself (regular or bold).
juce::Typeface::Ptr typeface(bool bold);

} // namespace gravlox::theme

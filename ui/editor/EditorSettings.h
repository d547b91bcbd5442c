#pragma once

#include <juce_core/juce_core.h>

namespace gravlox
{

// The editor's own settings, kept per user and not part of any sound, in
// `${XDG_CONFIG_HOME:-~/.config}/Gravlox/Editor.settings`. Each call reads or writes the file
// (they are rare: a toggle, an editor opening). Without a home folder nothing is kept and
// reads give the defaults. Message thread only.
namespace editorSettings
{

// Loading a preset, Init or a user preset keeps the current pattern and the sequencer's
// settings. Off unless the user turned it on.
bool keepPattern();
void setKeepPattern(bool keep);

// The file; empty when neither XDG_CONFIG_HOME nor a home folder is known.
juce::File file();

} // namespace editorSettings

} // namespace gravlox

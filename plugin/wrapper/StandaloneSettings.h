#pragma once

// The standalone application keeps its last sound in its settings file, as the value
// "filterState": the framework's "<byte count>.<base64>" text, the same framing as an LV2 state.
// The patched standalone wrapper (see PatchedWrappers.cmake) restores it through this function
// instead of the framework's own decoding, which trusts the byte count.
namespace juce
{
class AudioProcessor;
class PropertySet;
} // namespace juce

namespace gravlox::wrapper
{

// Gives the processor the saved sound, read with the rules of the host wrappers: a byte count
// that is not plain digits backed by the text is never trusted, and nothing is allocated from it.
//  - Decodable text reaches the processor as its document; one the processor refuses is kept
//    and muted there, and saved back unchanged, as in a host.
//  - Text that cannot be decoded (or a settings file that cannot be read at all): the
//    application starts with Init, the settings file is first kept beside itself as
//    "<name>.damaged" (a number added when that name is taken), the unreadable value is
//    removed, and the processor's status says so.
// Nothing saved, or an empty document, starts with Init as before. No exception leaves.
void restoreStandaloneSettings(juce::AudioProcessor& processor, juce::PropertySet& settings) noexcept;

} // namespace gravlox::wrapper

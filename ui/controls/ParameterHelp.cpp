/*
 * Gives each parameter identifier a one-sentence tooltip text from a fixed table searched
 * linearly. The keys are the dotted "section.name" identifiers that ParameterKnob passes in. A key
 * with no entry yields an empty string, so callers need no separate existence check.
 */
#include "ui/controls/ParameterHelp.h"

#include <array>
#include <utility>

namespace gravlox
{
namespace
{

// The declared size must equal the number of entries: 17 synth, 4 transient, 9 dynamics, 9 tape, 5
// tone, 4 sequencer and 4 output make 52. Listing more initialisers than the size fails to
// compile, so the count has to be raised when an entry is added. The texts are string literals
// with static storage, so returning them later is sound. juce::String's const char* constructor
// expects plain ASCII, so new texts should avoid accented letters and typographic quotes.
constexpr std::array<std::pair<std::string_view, const char*>, 52> kHelp{{
    {"synth.mode", "The circuit the hit is built on: Classic, Modern or a Hybrid of both."},
    {"synth.tune", "The note the hit sits on when played from its root key."},
    {"synth.fine", "Fine tuning up or down by up to half a semitone."},
    {"synth.length", "How long the hit lasts: the curves' times are fractions of it."},
    {"synth.punch", "How deep the pitch curve's drop is at the start of the hit."},
    {"synth.weight", "Body and low-end mass of the sub."},
    {"synth.harmonics", "Overtones added above the fundamental."},
    {"synth.classic_blend", "Mix between the resonator and the oscillator voice."},
    {"synth.tolerance", "Component drift between hits, as in an aged circuit."},
    {"synth.glide", "Time the pitch takes to slide from one note to the next."},
    {"synth.phase", "Starting phase of the sub at each hit: clicky at 0, softer higher up."},
    {"synth.voice_mode", "How overlapping notes play: retriggered, legato, or up to eight at once."},
    {"synth.keytrack", "How far the pitch follows the keys played."},
    {"synth.scale", "A scale that played notes are pulled towards."},
    {"synth.scale_snap", "How firmly notes are pulled into the chosen scale."},
    {"synth.sustain", "Level the hit holds at while the key stays down."},
    {"synth.sub_lock", "Keeps the sub's pitch steady under the drop."},
    {"transient.level", "Level of the click at the start of the hit."},
    {"transient.tone", "Brightness of the click."},
    {"transient.noise", "Noise mixed into the click."},
    {"transient.sample", "Level of the recorded residual transient, when the sound has one."},
    {"dynamics.mode", "Character of the parallel compressor: Punch, Glue or Smash."},
    {"dynamics.amount", "How hard the compressor squeezes."},
    {"dynamics.attack", "How quickly the compressor grabs the hit."},
    {"dynamics.release", "How quickly the compressor lets go."},
    {"dynamics.ratio", "How strongly levels above the threshold are reduced."},
    {"dynamics.knee", "How gently the compression sets in around the threshold."},
    {"dynamics.mix", "Blend of the compressed signal with the dry one."},
    {"dynamics.sidechain_hp", "Lows below this leave the compressor's detector alone."},
    {"dynamics.makeup", "Gain after the compressor."},
    {"tape.amount", "Blend of the parallel tape path."},
    {"tape.drive", "How hard the tape is driven."},
    {"tape.bias", "Tape bias: darker and softer below the middle, brighter above."},
    {"tape.speed", "Tape speed: slower tape has more low bump and less top."},
    {"tape.head_bump", "The low boost of the playback head."},
    {"tape.age", "Wear of the tape: duller highs and softer transients."},
    {"tape.wow", "Slow pitch wobble of the tape."},
    {"tape.flutter", "Fast pitch wobble of the tape."},
    {"tape.hiss", "Tape noise under the sound."},
    {"tone.low", "Low shelf: less or more sub."},
    {"tone.knock", "The mid knock of the hit."},
    {"tone.presence", "Where the top-end presence band sits."},
    {"tone.phone", "Harmonics that let the bass be heard on small speakers."},
    {"tone.drive", "Saturation of the tone stage."},
    {"sequencer.enabled", "Plays the pattern with the host's transport or the PLAY PATTERN button."},
    {"sequencer.swing", "Delays every second step for a shuffled feel."},
    {"sequencer.rate", "The note value of one step."},
    {"sequencer.length", "How many steps the pattern plays before it repeats."},
    {"output.level", "Output level after the clipper."},
    {"output.clip", "How hard the output clipper rounds off peaks."},
    {"output.limiter", "A limiter that keeps the output below the ceiling."},
    {"output.ceiling", "The highest level the Safe Limiter lets through."},
}};

} // namespace

// A linear scan of at most 52 string_view comparisons per call, cheap enough for tooltip lookups.
// Entries are matched exactly and case-sensitively, and table order does not matter.
juce::String parameterHelp(std::string_view key)
{
    // The first match wins, so a key listed twice hides its later text.
    for (const auto& [k, text] : kHelp)
        if (k == key)
            return text;
    // An unknown key, including an empty one, falls through to an empty juce::String.
    return {};
}

} // namespace gravlox

/*
 * Describes the SCULPT page's six panels as one static table and builds a SectionPanel from one
 * entry. makeSectionPanel binds every control to the given parameter tree, adding choices, then
 * switches, then knobs, so a spec's vectors set the order of the controls within their area. Each
 * spec's tab number (0 to 3 here) picks the tab it appears on, and two entries may share a tab.
 */
#include "ui/editor/SectionSpecs.h"

#include "ui/controls/ParameterChoice.h"
#include "ui/controls/ParameterKnob.h"
#include "ui/controls/ParameterSwitch.h"

namespace gravlox
{

const std::vector<SectionSpec>& sectionSpecs()
{
    // A function-local static, built once on first call and returned by reference afterwards. Tabs
    // 1 and 2 each hold two panels. Only the Output panel has a switch; the others pass an empty
    // switch list.
    static const std::vector<SectionSpec> specs{
        {0,
         "Engine",
         "Circuit, pitch and voice behaviour",
         {"synth.mode", "synth.voice_mode", "synth.scale"},
         {"synth.fine", "synth.classic_blend", "synth.tolerance", "synth.glide", "synth.phase",
          "synth.keytrack", "synth.scale_snap", "synth.sustain", "synth.sub_lock"},
         {}},
        {1,
         "Transient",
         "The front of the hit",
         {},
         {"transient.level", "transient.tone", "transient.noise", "transient.sample"},
         {}},
        {1,
         "Tone",
         "Weight, definition and colour",
         {},
         {"tone.low", "tone.knock", "tone.presence", "tone.phone", "tone.drive"},
         {}},
        {2,
         "Dynamics",
         "Punch and recovery",
         {"dynamics.mode"},
         {"dynamics.attack", "dynamics.release", "dynamics.ratio", "dynamics.knee", "dynamics.mix",
          "dynamics.sidechain_hp", "dynamics.makeup"},
         {}},
        {2,
         "Output",
         "Clipping and peak safety",
         {},
         {"output.clip", "output.ceiling"},
         {{"output.limiter", "Safe limiter"}}},
        {3,
         "Tape",
         "Saturation, movement and texture",
         {"tape.speed"},
         {"tape.drive", "tape.bias", "tape.head_bump", "tape.age", "tape.wow", "tape.flutter", "tape.hiss"},
         {}},
    };
    return specs;
}

std::unique_ptr<SectionPanel> makeSectionPanel(const SectionSpec& spec,
                                               juce::AudioProcessorValueTreeState& tree)
{
    // The panel is built empty; the addControl calls below fill it, and their order is the order
    // the controls are placed in.
    auto panel = std::make_unique<SectionPanel>(spec.title, spec.subtitle);
    for (const auto* id : spec.choices)
        panel->addControl(std::make_unique<ParameterChoice>(tree, id), true);
    for (const auto& [id, label] : spec.switches)
        panel->addControl(std::make_unique<ParameterSwitch>(tree, id, label), true);
    for (const auto* id : spec.knobs)
        panel->addControl(std::make_unique<ParameterKnob>(tree, id, juce::String()), false);
    return panel;
}

} // namespace gravlox

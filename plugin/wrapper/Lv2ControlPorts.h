#pragma once

// The plug-in's parameters as LV2 input control ports, one a parameter in parameter order,
// after the wrapper's own ports. Included by the patched LV2 wrapper (PatchedWrappers.cmake)
// after the framework's headers and its LV2 declarations (juce_LV2Common.h).
//
// A control port is the one kind of LV2 parameter every host stores, restores, automates and
// shows with its value, choices as menus and switches as toggles. The host owns a port's
// value and the plug-in's editor and state change the parameters too, so:
// - in the audio thread, a port value is applied only when it differs from the value the
//   port held at the previous run and from the parameter's own value: a port the host leaves
//   alone never overrides what a state, a preset or the editor set. While the editor holds a
//   parameter in a gesture, its port only echoes the editor's own values (late, in hosts that
//   queue the UI's writes) and is not applied;
// - in the editor, every change made on the message thread is written to the port through
//   the UI's write function, and every gesture is reported as a touch, so the host's control
//   shows it and records it as automation. When the editor opens, every parameter whose value
//   differs from its port's (a state restored without matching port values, such as a project
//   saved before the parameters were ports) is written to the host the same way.
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace gravlox::wrapper
{

// Set while the ports' values are applied, so that the editor side does not send them back.
inline thread_local bool applyingPortValues = false;

inline float toPlain(const juce::AudioProcessorParameter& parameter, float normalised)
{
    if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(&parameter))
        return ranged->convertFrom0to1(normalised);
    return normalised;
}

inline float toNormalised(const juce::AudioProcessorParameter& parameter, float plain)
{
    if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(&parameter))
        return ranged->convertTo0to1(plain);
    return juce::jlimit(0.0f, 1.0f, plain);
}

// The DSP side: the port buffers the host connects and the values they held at the last run.
class ParameterPorts
{
  public:
    ParameterPorts(juce::AudioProcessor& processor, int firstPortIndex)
        : first(firstPortIndex), parameters(processor.getParameters())
    {
        ports.resize(static_cast<std::size_t>(parameters.size()), nullptr);
        lastSeen = std::vector<std::atomic<float>>(ports.size());
        inEditorGesture = std::vector<std::atomic<bool>>(ports.size());
        for (std::size_t i = 0; i < ports.size(); ++i)
        {
            const auto& parameter = *parameters.getUnchecked(static_cast<int>(i));
            lastSeen[i].store(toPlain(parameter, parameter.getValue()), std::memory_order_relaxed);
        }
    }

    int firstPortIndex() const noexcept { return first; }
    int count() const noexcept { return parameters.size(); }

    // The value parameter `index`'s port held at the last run (before the first run: the
    // parameter's initial value). Any thread.
    float portValue(int index) const noexcept
    {
        return lastSeen[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
    }

    // True when `port` is one of the parameter ports (and is now connected to `data`).
    bool connect(int port, void* data) noexcept
    {
        if (!juce::isPositiveAndBelow(port - first, count()))
            return false;
        ports[static_cast<std::size_t>(port - first)] = static_cast<const float*>(data);
        return true;
    }

    // Message thread: the editor began (true) or ended a gesture on parameter `index`.
    void setEditorGesture(int index, bool held) noexcept
    {
        if (juce::isPositiveAndBelow(index, count()))
            inEditorGesture[static_cast<std::size_t>(index)].store(held, std::memory_order_relaxed);
    }

    // Audio thread, before the block is processed.
    void applyHostChanges() noexcept
    {
        const juce::ScopedValueSetter<bool> applying(applyingPortValues, true);
        for (std::size_t i = 0; i < ports.size(); ++i)
        {
            if (ports[i] == nullptr)
                continue;
            const float value = *ports[i];
            if (value == lastSeen[i].load(std::memory_order_relaxed) || !std::isfinite(value))
                continue;
            lastSeen[i].store(value, std::memory_order_relaxed);
            if (inEditorGesture[i].load(std::memory_order_relaxed))
                continue;
            auto& parameter = *parameters.getUnchecked(static_cast<int>(i));
            const float normalised = toNormalised(parameter, value);
            if (normalised != parameter.getValue())
                parameter.setValueNotifyingHost(normalised);
        }
    }

  private:
    const int first;
    const juce::Array<juce::AudioProcessorParameter*> parameters;
    std::vector<const float*> ports;
    std::vector<std::atomic<float>> lastSeen;
    std::vector<std::atomic<bool>> inEditorGesture;
};

// The UI side: the editor's changes and gestures, reported to the host as its own control's.
class EditorChangesToHost final : private juce::AudioProcessorListener
{
  public:
    EditorChangesToHost(juce::AudioProcessor& processorIn, ParameterPorts& portsIn, LV2UI_Write_Function writeIn,
                        LV2UI_Controller controllerIn, const LV2UI_Touch* touchIn)
        : processor(processorIn), ports(portsIn), first(ports.firstPortIndex()), write(writeIn),
          controller(controllerIn), touch(touchIn)
    {
        if (write != nullptr)
            for (int i = 0; i < ports.count(); ++i)
                if (auto* parameter = processor.getParameters()[i])
                    if (const float plain = toPlain(*parameter, parameter->getValue()); plain != ports.portValue(i))
                        write(controller, static_cast<uint32_t>(first + i), sizeof(float), 0, &plain);
        processor.addListener(this);
    }

    ~EditorChangesToHost() override
    {
        processor.removeListener(this);
        for (int i = 0; i < ports.count(); ++i)
            ports.setEditorGesture(i, false);
    }

  private:
    // The host's own changes reach the parameters through the ports, in the audio thread;
    // only changes made on the message thread (the editor, a state the editor or the host
    // applied there) are news to the host.
    static bool fromMessageThread()
    {
        if (applyingPortValues)
            return false;
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        return messageManager != nullptr && messageManager->isThisTheMessageThread();
    }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float normalised) override
    {
        if (write == nullptr || !fromMessageThread())
            return;
        auto* parameter = processor.getParameters()[index];
        if (parameter == nullptr)
            return;
        const float plain = toPlain(*parameter, normalised);
        write(controller, static_cast<uint32_t>(first + index), sizeof(float), 0, &plain);
    }

    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        gesture(index, true);
    }

    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        gesture(index, false);
    }

    void gesture(int index, bool held)
    {
        if (!fromMessageThread())
            return;
        ports.setEditorGesture(index, held);
        if (touch != nullptr && touch->touch != nullptr)
            touch->touch(touch->handle, static_cast<uint32_t>(first + index), held);
    }

    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    ParameterPorts& ports;
    const int first;
    const LV2UI_Write_Function write;
    const LV2UI_Controller controller;
    const LV2UI_Touch* const touch;
};

// A float as a Turtle literal that reads back as the same float ("0.72", "1.0", "1e-05").
inline juce::String floatLiteral(float value)
{
    char text[32] = {};
    const auto end = std::to_chars(text, text + sizeof(text) - 3, value).ptr;
    juce::String literal(text, static_cast<size_t>(end - text));
    if (!literal.containsAnyOf(".eE") && !literal.containsIgnoreCase("n"))
        literal << ".0";
    return literal;
}

// An LV2 symbol: letters, digits and '_', not starting with a digit ("synth.mode" gives
// "synth_mode").
inline juce::String portSymbol(const juce::String& parameterId)
{
    juce::String symbol;
    for (const auto c : parameterId)
        symbol << juce::String::charToString(juce::CharacterFunctions::isLetterOrDigit(c) && c < 128 ? c : '_');
    if (symbol.isEmpty() || juce::CharacterFunctions::isDigit(symbol[0]))
        symbol = "_" + symbol;
    return symbol;
}

inline bool isSwitch(const juce::AudioProcessorParameter& parameter)
{
    return parameter.isBoolean()
           || (parameter.isDiscrete() && parameter.getNumSteps() == 2 && parameter.getText(0.0f, 64) == "Off"
               && parameter.getText(1.0f, 64) == "On");
}

// The port entries of dsp.ttl's port list, each starting with " , [" and ending with "\t]":
// the caller writes them after the closing bracket of the last port before them.
inline juce::String parameterPortsTurtle(juce::AudioProcessor& processor, int firstPortIndex,
                                         const std::function<juce::String(const juce::AudioProcessorParameter&)>& idOf)
{
    juce::String ttl;
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& parameter = *parameters.getUnchecked(i);
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(&parameter);
        const float minimum = ranged != nullptr ? ranged->getNormalisableRange().start : 0.0f;
        const float maximum = ranged != nullptr ? ranged->getNormalisableRange().end : 1.0f;

        ttl << " , [\n"
               "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
               "\t\tlv2:index "
            << (firstPortIndex + i) << " ;\n"
            << "\t\tlv2:symbol \"" << portSymbol(idOf(parameter)) << "\" ;\n"
            << "\t\tlv2:name \"" << parameter.getName(1024) << "\" ;\n"
            << "\t\tlv2:default " << floatLiteral(toPlain(parameter, parameter.getDefaultValue())) << " ;\n"
            << "\t\tlv2:minimum " << floatLiteral(minimum) << " ;\n"
            << "\t\tlv2:maximum " << floatLiteral(maximum);

        const int steps = parameter.getNumSteps();
        if (parameter.isDiscrete() && steps >= 2 && steps < 1000)
        {
            ttl << " ;\n\t\tlv2:portProperty " << (isSwitch(parameter) ? "lv2:toggled" : "lv2:integer , lv2:enumeration")
                << " ;\n\t\tlv2:scalePoint ";
            for (int k = 0; k < steps; ++k)
            {
                const float normalised = static_cast<float>(k) / static_cast<float>(steps - 1);
                ttl << (k != 0 ? ", " : "") << "[\n"
                    << "\t\t\trdfs:label \"" << parameter.getText(normalised, 1024) << "\" ;\n"
                    << "\t\t\trdf:value " << k << " ;\n"
                    << "\t\t]";
            }
        }
        ttl << " ;\n\t]";
    }
    return ttl;
}

} // namespace gravlox::wrapper

#pragma once

#include "dsp/Quality.h"
#include "model/PatchState.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel
{

// One hit of a patch to render away from the audio thread. It holds a whole patch, so keep it
// on the heap.
struct OfflineRenderRequest
{
    PatchState patch = PatchState::makeDefault();
    double sampleRate = 48000.0;  // 8000..192000
    double durationSeconds = 3.0; // above 0, at most 30
    std::int16_t note = kReferenceNote;
    float velocity = 1.0f;
    bool accent = true;
    Quality quality = Quality::Ultra;
    // When given, the render stops between blocks once it reads true, and fails.
    const std::atomic<bool>* cancel = nullptr;
};

// The engine's four outputs, one channel each, all of the same length and latency.
struct RenderedStems
{
    std::uint32_t sampleRate = 0; // the request's rate rounded to the nearest integer
    std::vector<float> main;
    std::vector<float> cleanSub;
    std::vector<float> character;
    std::vector<float> transient;

    // By index in the order above: 0 main, 1 clean sub, 2 character, 3 transient.
    const std::vector<float>& stem(std::size_t index) const
    {
        const std::vector<float>* const inOrder[] = {&main, &cleanSub, &character, &transient};
        return *inOrder[index];
    }
};

// Renders one note-on (no note-off) through a private engine with a stopped transport, so a
// patch's pattern never plays. Deterministic. On failure `error` holds the reason; a bad rate or
// duration leaves `stems` untouched, a rejected patch leaves them zero-filled at full length, a
// cancelled render leaves them partly rendered.
bool renderOffline(const OfflineRenderRequest& request, RenderedStems& stems, std::string* error);

} // namespace ostrel

/*
 * Renders one note-on of a patch through a freshly allocated engine into four mono stems.
 * renderOffline first checks the rate and duration, then sizes every stem to ceil(duration × rate)
 * zeroed frames, prepares the engine at the render block size and loads the patch. Only after that
 * does renderBlocks run. It drives the engine in blocks of at most 512 frames into scratch arrays,
 * sends the hit only with the first block, and copies each block into the stems at its position.
 * The cancel flag is polled before each block, so a cancelled render keeps every block finished
 * before the stop.
 */
#include "synth/OfflineRender.h"

#include "synth/AudioBuses.h"
#include "synth/Engine.h"
#include "synth/Event.h"
#include "synth/TransportSnapshot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>

namespace ostrel
{
namespace
{

// The engine is prepared with this as its largest block, and every process call passes at most
// this many frames, so the scratch arrays can be sized by it.
constexpr std::uint32_t kRenderBlockSize = 512;
constexpr double kMinSampleRate = 8000.0;
constexpr double kMaxSampleRate = 192000.0;
// Caps the allocation: at 192000 Hz, 30 s is 5,760,000 floats per stem.
constexpr double kMaxDurationSeconds = 30.0;
constexpr const char* kInvalidRequestMessage = "Invalid offline render sample rate or duration";
constexpr const char* kOutOfMemoryMessage = "Not enough memory for the offline render";
constexpr const char* kCancelledMessage = "The offline render was cancelled";

// Written this way round so that NaN fails every comparison and is rejected.
bool requestIsValid(const OfflineRenderRequest& request) noexcept
{
    const bool rateOk = request.sampleRate >= kMinSampleRate && request.sampleRate <= kMaxSampleRate;
    const bool durationOk = request.durationSeconds > 0.0 && request.durationSeconds <= kMaxDurationSeconds;
    return rateOk && durationOk;
}

// A null pointer means the caller wants no message.
void setError(std::string* error, const char* message)
{
    if (error != nullptr)
        *error = message;
}

// One block of each engine output: 5 × 512 floats, about 10 KB, held on the stack of renderBlocks.
struct ScratchBuffers
{
    std::array<float, kRenderBlockSize> mainLeft{};
    std::array<float, kRenderBlockSize> mainRight{};
    std::array<float, kRenderBlockSize> cleanSub{};
    std::array<float, kRenderBlockSize> character{};
    std::array<float, kRenderBlockSize> transient{};
};

// Main is stereo, but renderBlocks copies out only its left channel.
OutputBuses busesOver(ScratchBuffers& scratch, std::uint32_t frames) noexcept
{
    OutputBuses buses;
    buses.main = {scratch.mainLeft.data(), scratch.mainRight.data(), frames};
    // Each stem is mono: one buffer serves as both of its channels.
    buses.cleanSub = {scratch.cleanSub.data(), scratch.cleanSub.data(), frames};
    buses.character = {scratch.character.data(), scratch.character.data(), frames};
    buses.transient = {scratch.transient.data(), scratch.transient.data(), frames};
    return buses;
}

// Accent true becomes 1.0, above the engine's 0.5 threshold. patternStep stays -1, so no pattern
// step can end or slide the note.
Event hitOf(const OfflineRenderRequest& request) noexcept
{
    Event hit;
    hit.kind = EventKind::NoteOn;
    hit.sampleOffset = 0;
    hit.note = request.note;
    hit.channel = 0;
    hit.value = request.velocity;
    hit.accent = request.accent ? 1.0f : 0.0f;
    return hit;
}

// False when the request's cancel flag stopped the render.
bool renderBlocks(Engine& engine, const OfflineRenderRequest& request, RenderedStems& stems)
{
    ScratchBuffers scratch;
    const Event hit = hitOf(request);
    // Stopped at 120 bpm, position 0: the sequencer stays silent even when the patch enables it.
    const TransportSnapshot stopped{};
    // renderOffline has already sized all four stems to the same frame count, so main's size
    // stands for all of them.
    const std::size_t total = stems.main.size();

    for (std::size_t position = 0; position < total; position += kRenderBlockSize)
    {
        // Only the flag itself is read, so a relaxed load is enough. A cancel takes effect before
        // the next block starts.
        if (request.cancel != nullptr && request.cancel->load(std::memory_order_relaxed))
            return false;
        // The last block may be short. For example, 3 s at 48000 Hz is 144000 frames: 281 full
        // blocks cover 143872 frames, leaving a final block of 128.
        const auto frames =
            static_cast<std::uint32_t>(std::min<std::size_t>(kRenderBlockSize, total - position));
        // Later blocks get an empty event list, so the note rings on with no note-off.
        const std::span<const Event> events =
            position == 0 ? std::span<const Event>(&hit, 1) : std::span<const Event>();
        engine.process(busesOver(scratch, frames), events, stopped, AudioBlock{});

        const auto offset = static_cast<std::ptrdiff_t>(position);
        // Each stem is one channel, so only main's left channel is kept.
        std::copy_n(scratch.mainLeft.begin(), frames, stems.main.begin() + offset);
        std::copy_n(scratch.cleanSub.begin(), frames, stems.cleanSub.begin() + offset);
        std::copy_n(scratch.character.begin(), frames, stems.character.begin() + offset);
        std::copy_n(scratch.transient.begin(), frames, stems.transient.begin() + offset);
    }
    return true;
}

} // namespace

bool renderOffline(const OfflineRenderRequest& request, RenderedStems& stems, std::string* error)
{
    if (!requestIsValid(request))
    {
        setError(error, kInvalidRequestMessage);
        return false;
    }

    // Rounds up, so a fraction of a frame still gets a whole frame. For example, 1.00001 s at
    // 48000 Hz is 48000.48 frames, which becomes 48001.
    const auto frames = static_cast<std::size_t>(std::ceil(request.durationSeconds * request.sampleRate));
    std::unique_ptr<Engine> engine;
    try
    {
        // Sizing the stems is inside the try because assign can throw std::bad_alloc. The rate
        // rounds to nearest, for example 44100.6 gives 44101.
        stems.sampleRate = static_cast<std::uint32_t>(std::lround(request.sampleRate));
        for (std::vector<float>* samples : {&stems.main, &stems.cleanSub, &stems.character, &stems.transient})
            samples->assign(frames, 0.0f);
        engine = std::make_unique<Engine>();
        engine->prepare({request.sampleRate, kRenderBlockSize, request.quality});
        // On rejection the stems stay zero-filled at full length, and the error pointer is passed
        // on to setState.
        if (!engine->setState(request.patch, error))
            return false;
    }
    catch (const std::bad_alloc&)
    {
        // Swapping with an empty vector releases the capacity, which clear would keep, so the
        // stems end empty.
        for (std::vector<float>* samples : {&stems.main, &stems.cleanSub, &stems.character, &stems.transient})
            std::vector<float>().swap(*samples);
        setError(error, kOutOfMemoryMessage);
        return false;
    }

    if (!renderBlocks(*engine, request, stems))
    {
        setError(error, kCancelledMessage);
        return false;
    }
    // A success wipes any message left over from an earlier call.
    if (error != nullptr)
        error->clear();
    return true;
}

} // namespace ostrel

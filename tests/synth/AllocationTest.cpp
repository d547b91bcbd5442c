// Proves the audio path allocates nothing: global operator new (and, outside sanitizer
// builds, malloc and friends) are replaced by counting versions in this test binary.
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Set only while a CountAllocations object is alive. Allocations outside that scope pass through
// uncounted.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// Every replaced allocation entry point calls this exactly once before allocating.
void noteAllocation()
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && defined(__GLIBC__)
// The C allocator too, through glibc's own entry points (sanitizers own malloc in their builds).
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void* __libc_memalign(std::size_t, std::size_t);

// Forwards to glibc's internal entry point, which avoids recursing into this override.
extern "C" void* malloc(std::size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}
// Counts every call, including shrinking and realloc(nullptr, n).
extern "C" void* realloc(void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc(p, size);
}
// Forwards to memalign, whose memory glibc's free accepts.
extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}
// Defined only when the C allocator is replaced. The counter test uses it to expect two counts
// instead of one.
#define GRAVLOX_COUNTS_MALLOC 1
#endif

namespace
{
// The uncounted allocator under operator new, so one allocation counts once.
void* rawMalloc(std::size_t size)
{
#ifdef GRAVLOX_COUNTS_MALLOC
    // Bypasses the counting malloc above, so operator new is not counted twice.
    return __libc_malloc(size);
#else
    // In this build malloc is not replaced, so this path is uncounted.
    return std::malloc(size);
#endif
}

void* rawAligned(std::size_t alignment, std::size_t size)
{
#ifdef GRAVLOX_COUNTS_MALLOC
    return __libc_memalign(alignment, size);
#else
    return std::aligned_alloc(alignment, size);
#endif
}

void* allocate(std::size_t size)
{
    noteAllocation();
    // A zero-size request still gets a distinct non-null pointer, as operator new requires.
    if (void* p = rawMalloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    const auto align = static_cast<std::size_t>(alignment);
    // Rounds up to a multiple of the alignment. For example, size 100 with alignment 64 becomes
    // 128. A size of 0 rounds to 0 and is raised to one alignment unit.
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* p = rawAligned(align, rounded == 0 ? align : rounded))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
// Counted like the throwing form, but returns null on failure instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawMalloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawMalloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
void operator delete(void* p) noexcept
{
    // Every replaced new obtains memory from malloc or memalign, so free releases all of them.
    // Deallocation is not counted.
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

namespace ostrel
{
namespace
{

// Starts counting from zero on construction and stops on destruction, so only code inside the
// object's scope is measured.
class CountAllocations
{
  public:
    CountAllocations()
    {
        allocations = 0;
        counting = true;
    }
    ~CountAllocations() { counting = false; }
    long count() const { return allocations.load(); }
};

TEST(AllocationCounter, CountsWhatItShould)
{
    CountAllocations counter;
    // The delete is not counted, so this pair adds exactly one.
    auto* p = new int(3);
    delete p;
#ifdef GRAVLOX_COUNTS_MALLOC
    void* q = std::malloc(16);
    std::free(q);
    EXPECT_EQ(counter.count(), 2);
#else
    EXPECT_EQ(counter.count(), 1);
#endif
}

// Everything the audio thread does in one session: notes, automation, bends, the sequencer,
// the sidechain trigger, idle blocks, realtime patch changes (in silence and under sound), path
// crossfades and a reset.
TEST(AudioPath, ProcessAllocatesNothing)
{
    for (const Quality quality : {Quality::Standard, Quality::Ultra})
    {
        // Engine, patch, buffers and events are all built before the counter exists, so their
        // allocations are excluded.
        auto engine = std::make_unique<Engine>();
        engine->prepare({48000.0, 512, quality});
        auto patch = std::make_unique<RealtimePatchState>();
        copyRealtimePatchState(PatchState::makeDefault(), *patch);
        patch->parameters[parameterIndex(ParameterId::SequencerEnabled)] = 1.0f;
        patch->parameters[parameterIndex(ParameterId::SynthVoiceMode)] = 1.0f;
        patch->residual.sampleCount = 100;
        patch->residual.sampleRate = 48000;

        std::vector<float> left(512), right(512), sub(512), character(512), transient(512), input(512, 0.3f);
        OutputBuses buses;
        buses.main = {left.data(), right.data(), 512};
        buses.cleanSub = {sub.data(), sub.data(), 512};
        buses.character = {character.data(), nullptr, 512};
        buses.transient = {transient.data(), transient.data(), 512};
        // 600 events is more than the 512 a block accepts, so the dropped-event path is measured
        // too.
        std::vector<Event> events(600, eventOf(EventKind::Pressure, 3, 0.5f));
        events[0] = noteOn(0, 36);
        events[1] = noteOn(100, 48, 1.0f, 1.0f, 2);
        events[2] = eventOf(EventKind::PitchBend, 200, 2.0f, 2);
        events[3] = noteOff(300, -1, 0xffff);
        events[4] = parameterChange(400, ParameterId::TapeDrive, 0.9f);
        events[5] = parameterChange(420, ParameterId::SynthMode, 0.0f); // path crossfades
        events[6] = parameterChange(430, ParameterId::DynamicsMode, 1.0f);
        events[7] = noteOn(440, 40); // a re-strike: the old sound fades in a spare slot
        TransportSnapshot transport;
        transport.playing = true;

        // From here on, every allocation, including those in setRealtimeState and reset, fails the
        // test.
        CountAllocations counter;
        EXPECT_TRUE(engine->setRealtimeState(*patch));
        for (int block = 0; block < 200; ++block)
        {
            engine->setParameter(ParameterId::ToneLow, static_cast<float>(block % 10) / 10.0f, 17);
            const std::span<const Event> blockEvents =
                block % 50 == 0 ? std::span<const Event>(events) : std::span<const Event>{};
            const AudioBlock sidechain =
                block % 40 == 1 ? AudioBlock{input.data(), nullptr, 512} : AudioBlock{};
            engine->process(buses, blockEvents, transport, sidechain);
            // 512 / 24000 beats per block is 120 bpm at 48 kHz.
            transport.ppqPosition += 512.0 / 24000.0;
            // The second patch change arrives while the first crossfade is still running.
            if (block == 50 || block == 51)
            {
                EXPECT_TRUE(engine->setRealtimeState(*patch)); // under sound: crossfaded (twice, overlapping)
            }
            if (block == 120)
            {
                transport.playing = false;
                engine->reset();
            }
        }
        EXPECT_EQ(counter.count(), 0);
    }
}

} // namespace
} // namespace ostrel

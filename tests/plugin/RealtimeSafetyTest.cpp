// The audio thread never allocates, frees or locks: this binary replaces the global
// allocation functions (operator new/delete and the malloc family) and the blocking lock
// and wait functions, and counts every call the watched thread makes while it is inside
// processBlock.
#include "model/ParameterCatalogue.h"
#include "plugin/GravloxProcessor.h"
#include "plugin/support/FakePlayHead.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

extern "C"
{
    // glibc's internal allocator entry points; the replacements below call these rather than
    // malloc or free, so they reach the real allocator without calling themselves again.
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* pointer, std::size_t size);
    void* __libc_memalign(std::size_t alignment, std::size_t size);
    void* __libc_valloc(std::size_t size);
    void* __libc_pvalloc(std::size_t size);
    void __libc_free(void* pointer);
}

namespace
{

// Only the thread inside processBlock is watched; everything else allocates as it likes.
thread_local bool watched = false;
// Totals across all threads, raised only while the calling thread is watched; relaxed order is
// enough because watch reads them back on the same thread that raised them.
std::atomic<long> allocationCalls{0};
std::atomic<long> lockCalls{0};

void noteAllocation() noexcept
{
    if (watched)
        allocationCalls.fetch_add(1, std::memory_order_relaxed);
}

void noteLock() noexcept
{
    if (watched)
        lockCalls.fetch_add(1, std::memory_order_relaxed);
}

// The C library's own function of that name, found on first use.
template <typename Function> Function next(const char* name) noexcept
{
    // RTLD_NEXT searches the libraries loaded after this binary, which skips the replacements
    // defined here and yields the C library's own function.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// A request of zero bytes is made one byte, so the result is a unique non-null pointer and a null
// result can only mean failure, which is thrown as std::bad_alloc.
void* allocate(std::size_t size)
{
    noteAllocation();
    if (void* p = __libc_malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    // Counted before the call, so a failed allocation still shows up in the totals.
    noteAllocation();
    // std::align_val_t is an enum, hence the cast to the plain size memalign takes.
    if (void* p = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void release(void* pointer) noexcept
{
    // Freeing null does nothing and is not counted, so delete or free of a null pointer on the
    // audio thread does not fail the test.
    if (pointer == nullptr)
        return;
    noteAllocation();
    __libc_free(pointer);
}

} // namespace

// -- The malloc family -----------------------------------------------------------------------

extern "C"
{
    // Each member of the malloc family counts the call and forwards it to the matching internal
    // entry point, passing zero sizes and null results through unchanged.
    void* malloc(std::size_t size)
    {
        noteAllocation();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }

    void* realloc(void* pointer, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc(pointer, size);
    }

    void free(void* pointer)
    {
        release(pointer);
    }

    void* memalign(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    // Served by the same memalign entry point as memalign.
    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        // On failure ENOMEM is returned and *result is left unwritten; on success the block is
        // stored and 0 returned.
        void* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void* valloc(std::size_t size)
    {
        noteAllocation();
        return __libc_valloc(size);
    }

    void* pvalloc(std::size_t size)
    {
        noteAllocation();
        return __libc_pvalloc(size);
    }

    // -- Locks and waits -------------------------------------------------------------------------

    int pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        // Resolved once, on the first call from any thread, then reused. The call counts whether
        // or not the lock is contended; unlock functions are not replaced, so each lock and unlock
        // pair counts once.
        static const auto real = next<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
        noteLock();
        return real(mutex);
    }

    int pthread_mutex_trylock(pthread_mutex_t* mutex)
    {
        static const auto real = next<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
        // A trylock counts the same as a blocking lock.
        noteLock();
        return real(mutex);
    }

    int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
    {
        static const auto real = next<int (*)(pthread_rwlock_t*)>("pthread_rwlock_rdlock");
        noteLock();
        return real(lock);
    }

    int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
    {
        static const auto real = next<int (*)(pthread_rwlock_t*)>("pthread_rwlock_wrlock");
        noteLock();
        return real(lock);
    }

    int pthread_spin_lock(pthread_spinlock_t* lock)
    {
        static const auto real = next<int (*)(pthread_spinlock_t*)>("pthread_spin_lock");
        noteLock();
        return real(lock);
    }

    int sem_wait(sem_t* semaphore)
    {
        static const auto real = next<int (*)(sem_t*)>("sem_wait");
        // Waiting on a semaphore counts as a lock, so it fails the test just as taking a mutex
        // does.
        noteLock();
        return real(semaphore);
    }
}

// -- operator new and delete -------------------------------------------------------------------

void* operator new(std::size_t size)
{
    // The plain, array and aligned forms all go through allocate or allocateAligned, so each
    // throws on failure and counts once.
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms count and allocate the same way but return null on failure instead of
    // throwing.
    noteAllocation();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept
{
    // Every form of operator delete ignores its size, alignment or nothrow argument and frees
    // through release, which takes blocks from both malloc and memalign.
    release(p);
}
void operator delete[](void* p) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    release(p);
}

namespace
{

using gravlox::test::FakePlayHead;
using gravlox::test::playingPosition;
using ostrel::ParameterId;

// What one watched run did: differences of the global counters taken around it.
struct Counts
{
    long allocations = 0;
    long locks = 0;
};

// Runs `work` on this thread as the watched one and returns what it did.
template <typename Work> Counts watch(Work&& work)
{
    // Only differences are used, since the totals also hold earlier watched runs.
    const long allocationsBefore = allocationCalls.load();
    const long locksBefore = lockCalls.load();
    // The flag is thread_local, so calls other threads make while work runs are not counted.
    watched = true;
    work();
    watched = false;
    return {allocationCalls.load() - allocationsBefore, lockCalls.load() - locksBefore};
}

// The counters themselves, so that a count of zero below means something.
TEST(RealtimeSafety, TheCountersSeeAllocationsAndLocks)
{
    std::mutex mutex;
    const auto counts = watch(
        [&mutex]
        {
            // owned is freed by its destructor when the lambda ends, still inside the watched
            // span, so both its new and its delete count.
            auto owned = std::make_unique<int>(3);
            void* raw = std::malloc(16);
            std::free(raw);
            // std::mutex locks through pthread_mutex_lock; unlocking is not counted, so this adds
            // exactly one lock.
            const std::lock_guard<std::mutex> lock(mutex);
        });
    EXPECT_EQ(counts.allocations, 4); // new, delete, malloc, free
    EXPECT_EQ(counts.locks, 1);

    // A JUCE CriticalSection must reach a replaced function too, or a JUCE lock taken in
    // processBlock would go unseen.
    juce::CriticalSection section;
    EXPECT_EQ(watch([&section] { const juce::ScopedLock lock(section); }).locks, 1);
}

ostrel::Event auditionNote(std::int16_t note)
{
    // A note-on with value 0.8 for the audition path; fields not set here keep their defaults.
    ostrel::Event e;
    e.kind = ostrel::EventKind::NoteOn;
    e.note = note;
    e.value = 0.8f;
    return e;
}

// A long run with everything the audio thread meets: MIDI notes, bends, pressure and
// all-notes-off, host automation, editor notes, patch submissions, the running pattern,
// muting, a host block longer than announced and an overflow panic.
TEST(RealtimeSafety, ProcessBlockNeitherAllocatesNorLocks)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 256;
    constexpr double kBpm = 128.0;

    auto processor = std::make_unique<GravloxProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    // Two input and 2 + 2 + 1 + 2 = 7 output channels, which is why the buffer below has 7
    // channels.
    layout.inputBuses.add(juce::AudioChannelSet::stereo());
    layout.outputBuses.addArray({juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(),
                                 juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()});
    ASSERT_TRUE(processor->setBusesLayout(layout));
    FakePlayHead playHead;
    processor->setPlayHead(&playHead);
    auto& sequencer = processor->parameter(ParameterId::SequencerEnabled);
    // Switched on before prepareToPlay, so the pattern runs from the first block.
    sequencer.setValueNotifyingHost(1.0f);
    processor->prepareToPlay(kRate, kBlock);

    // Room for 1024 frames, more than the 785 that block 300 needs; setSize below keeps this
    // storage and only changes the visible length.
    juce::AudioBuffer<float> buffer(7, 4 * kBlock);
    juce::MidiBuffer midi;
    // Reserves room up front for the heaviest block, the 600 note-ons of block 450.
    midi.ensureSize(8192);
    // A patch copied from the processor's own state, edited in place and resubmitted every fifty
    // blocks.
    auto patch = std::make_unique<ostrel::PatchState>(processor->snapshotForExport());
    auto& level = processor->parameter(ParameterId::OutputLevel);
    auto& tune = processor->parameter(ParameterId::SynthTune);

    Counts total;
    float loudest = 0.0f;
    std::int64_t position = 0;
    for (int block = 0; block < 600; ++block)
    {
        // Block 300 has 3 * 256 + 17 = 785 frames against the 256 announced to prepareToPlay.
        const int frames = block == 300 ? 3 * kBlock + 17 : kBlock; // longer than announced
        buffer.setSize(7, frames, false, false, true);
        buffer.clear();
        midi.clear();
        // Note-ons every seventh block on channels 1 to 3, notes 30 to 53, at sample block %
        // frames; the note-off three blocks later matches it: block 7 starts note 37 on channel 2,
        // and block 10 stops note 30 + 7 = 37 on channel 1 + 10 % 3 = 2.
        if (block % 7 == 0)
            midi.addEvent(
                juce::MidiMessage::noteOn(1 + block % 3, 30 + block % 24, static_cast<juce::uint8>(90)),
                block % frames);
        if (block % 7 == 3)
            midi.addEvent(juce::MidiMessage::noteOff(1 + block % 3, 30 + (block - 3) % 24), 5);
        // (block * 37) % 16384 keeps the bend inside the 14-bit range 0 to 16383, as block % 128
        // keeps pressure inside 0 to 127.
        if (block % 11 == 0)
            midi.addEvent(juce::MidiMessage::pitchWheel(1, (block * 37) % 16384), 20);
        if (block % 13 == 0)
            midi.addEvent(juce::MidiMessage::channelPressureChange(1, block % 128), 40);
        if (block % 97 == 0)
            midi.addEvent(juce::MidiMessage::allNotesOff(1), 100);
        if (block == 450)
            for (int i = 0; i < 600; ++i)
                midi.addEvent(juce::MidiMessage::noteOn(1, 40, static_cast<juce::uint8>(100)), i % frames);

        // Output level changes every block, between 0.4 and 0.8, so host automation arrives with
        // each call.
        level.setValueNotifyingHost(0.6f + 0.2f * std::sin(static_cast<float>(block) * 0.05f));
        if (block % 17 == 0)
            tune.setValueNotifyingHost(static_cast<float>(block % 96) / 96.0f);
        if (block % 19 == 0)
            processor->audition(auditionNote(static_cast<std::int16_t>(36 + block % 12)));
        // Submissions at blocks 25, 75, 125 and so on, of which only 25, 125, 225 and so on notify
        // the host; each flips one step and sets punch to block % 100 / 100, such as 0.25 at block
        // 25 and 0.75 at block 75.
        if (block % 50 == 25)
        {
            patch->parameters[ostrel::parameterIndex(ParameterId::SynthPunch)] =
                static_cast<float>(block % 100) / 100.0f;
            patch->pattern.steps[static_cast<std::size_t>(block % 16)].active ^= 1;
            juce::String error;
            ASSERT_TRUE(processor->enqueuePatchState(
                *patch, &error,
                {.recover = false, .notifyHost = block % 100 == 25, .expectedRevision = std::nullopt}))
                << error;
        }
        if (block % 10 == 5)
        {
            // Step, step-lock and curve edits while the pattern plays, as the editor makes them.
            auto parts = processor->editableParts();
            auto& step = parts.pattern.steps[static_cast<std::size_t>(block % 16)];
            step.active ^= 1;
            // Flips decayLock between -1.0 and 0.5 whatever it held, while the third curve point
            // takes block % 40 / 40.
            step.decayLock = step.decayLock < 0.0f ? 0.5f : -1.0f;
            parts.amplitudeCurve.points[2].value = static_cast<float>(block % 40) / 40.0f;
            juce::String error;
            ASSERT_TRUE(processor->submitEdit(parts, &error)) << error;
        }
        // Output muted for the twenty blocks 200 to 219.
        GravloxProcessorTestAccess::setOutputMuted(*processor, block >= 200 && block < 220);
        // Beats are samples / rate * bpm / 60: after 48000 samples, one second, the play head
        // reports 128 / 60, about 2.13 beats.
        playHead.position =
            playingPosition(static_cast<double>(position) / kRate * kBpm / 60.0, kBpm, position);

        // Only processBlock runs watched; the MIDI, parameter, edit and patch calls above run on
        // the same thread but outside the span.
        const auto counts = watch([&] { processor->processBlock(buffer, midi); });
        total.allocations += counts.allocations;
        total.locks += counts.locks;
        // Measured after the watched span, so the magnitude scan is not counted.
        loudest = std::max(loudest, buffer.getMagnitude(0, 0, frames));
        position += frames;
    }

    EXPECT_EQ(total.allocations, 0);
    EXPECT_EQ(total.locks, 0);
    EXPECT_GT(loudest, 0.05f); // the run did make sound
}

} // namespace

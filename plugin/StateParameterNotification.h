#pragma once

#include <cstddef>
#include <cstdint>

class GravloxProcessor;

namespace gravlox
{

// Set by a patch submission around each of its own host notifications, so that the
// parameterChanged call the host makes in return (on the same thread) carries the
// submitted patch's generation rather than the current one.
struct StateParameterNotification
{
    const GravloxProcessor* processor = nullptr;
    std::size_t parameterIndex = 0;
    float value = 0.0f;
    std::uint32_t generation = 0;
};

// The calling thread's record.
StateParameterNotification& stateParameterNotification() noexcept;

// Sets the calling thread's record for its lifetime and restores the previous one after.
class ScopedStateParameterNotification
{
  public:
    explicit ScopedStateParameterNotification(const StateParameterNotification& record) noexcept
        : previous(stateParameterNotification())
    {
        stateParameterNotification() = record;
    }
    ~ScopedStateParameterNotification() { stateParameterNotification() = previous; }

    ScopedStateParameterNotification(const ScopedStateParameterNotification&) = delete;
    ScopedStateParameterNotification& operator=(const ScopedStateParameterNotification&) = delete;

  private:
    StateParameterNotification previous;
};

} // namespace gravlox

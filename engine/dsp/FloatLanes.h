#pragma once

#include <cstring>

namespace ostrel
{

// Four independent float values operated on side by side. Every lane is rounded exactly as the
// same scalar operation would be (single-precision multiply and add, nothing fused), so code
// written with lanes gives the bits of the scalar code it replaces; only instructions are shared.
#if defined(__GNUC__)
using Float4 = float __attribute__((vector_size(16)));
#else
struct Float4
{
    float lane[4] = {};
    friend Float4 operator+(Float4 a, Float4 b) noexcept
    {
        for (int i = 0; i < 4; ++i)
            a.lane[i] = a.lane[i] + b.lane[i];
        return a;
    }
    friend Float4 operator*(Float4 a, Float4 b) noexcept
    {
        for (int i = 0; i < 4; ++i)
            a.lane[i] = a.lane[i] * b.lane[i];
        return a;
    }
};
#endif

inline Float4 loadFloat4(const float* p) noexcept
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeFloat4(float* p, Float4 v) noexcept
{
    std::memcpy(p, &v, sizeof v);
}

inline Float4 broadcastFloat4(float x) noexcept
{
    return Float4{x, x, x, x};
}

} // namespace ostrel

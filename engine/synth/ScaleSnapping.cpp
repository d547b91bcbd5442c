/*
 * Moves a note part or all of the way to the closest degree of one scale row, searched within the
 * note's own octave.
 */
#include "synth/ScaleSnapping.h"

#include <cmath>

namespace ostrel
{

float snapToScale(float note, int scaleIndex, float amount) noexcept
{
    if (!(amount > 0.0f) || scaleIndex < 1 || scaleIndex > static_cast<int>(kScaleCount))
        return note;
    // Flooring keeps inOctave in [0, 12) even for negative notes, e.g. -1 gives octave -12 and
    // inOctave 11.
    const float octave = std::floor(note / 12.0f) * 12.0f;
    const float inOctave = note - octave;
    float best = 0.0f;
    float bestDistance = std::fabs(inOctave);
    for (const float degree : kScaleRows[static_cast<std::size_t>(scaleIndex - 1)].degrees)
    {
        const float distance = std::fabs(inOctave - degree);
        if (distance < bestDistance)
        {
            best = degree;
            bestDistance = distance;
        }
    }
    // E.g. note 61.5, Major, amount 1: inOctave 1.5, nearest degree 2, result 62.
    return note + amount * ((best + octave) - note);
}

} // namespace ostrel

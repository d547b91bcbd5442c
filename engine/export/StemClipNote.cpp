/*
 * Builds the warning naming the stems that clip, in renderer order. Names are joined with commas
 * and a final "and", and the verb agrees with the count.
 */
#include "export/StemClipNote.h"

#include <vector>

namespace ostrel
{

std::string pcm24ClipNote(const std::array<bool, 4>& clipped)
{
    std::vector<std::string_view> names;
    for (std::size_t stem = 0; stem < clipped.size(); ++stem)
    {
        if (clipped[stem])
            names.push_back(kStemTitles[stem]);
    }
    if (names.empty())
        return {};

    std::string note = "the ";
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        if (i > 0)
            note += i + 1 == names.size() ? " and " : ", ";
        note += names[i];
    }
    note += names.size() == 1 ? " stem clips" : " stems clip";
    return note + " in 24-bit: use 32-bit float for headroom";
}

} // namespace ostrel

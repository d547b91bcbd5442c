/*
 * Checks that pcm24ClipNote turns four per-stem clip flags into one sentence naming the clipped
 * stems in flag order, or returns an empty string when none clip.
 */
#include "export/StemClipNote.h"

#include <gtest/gtest.h>

namespace ostrel
{
namespace
{

TEST(StemClipNote, NamesTheClippedStemsInRenderOrder)
{
    struct Case
    {
        std::array<bool, 4> clipped; // main, clean sub, character, transient
        std::string note;
    };
    const std::string advice = " in 24-bit: use 32-bit float for headroom";
    // One stem reads "stem clips", two are joined by "and", and three or more take commas with
    // "and" before the last; the advice follows only a non-empty note.
    const Case cases[] = {
        {{false, false, false, false}, ""},
        {{false, false, true, false}, "the character stem clips" + advice},
        {{false, true, false, false}, "the clean sub stem clips" + advice},
        {{true, false, true, false}, "the main and character stems clip" + advice},
        {{true, true, true, false}, "the main, clean sub and character stems clip" + advice},
        {{true, true, true, true}, "the main, clean sub, character and transient stems clip" + advice},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pcm24ClipNote(c.clipped), c.note);
}

} // namespace
} // namespace ostrel

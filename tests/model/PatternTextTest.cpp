// The pattern's text form: what it looks like, that it reads back bit for bit, and that
// anything else is refused with a sentence and changes nothing.
#include "model/PatternText.h"
#include "model/PatternFields.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

namespace
{

using ostrel::PatternState;
using ostrel::PatternText;

// Compares two steps field by field on the 32-bit patterns from stepFieldValue. A -0.0 against a
// 0.0, or a value one rounding step off, therefore counts as a difference, and float == would miss
// the signed zero. The three flags are compared plainly afterwards.
bool sameBits(const ostrel::PatternStep& a, const ostrel::PatternStep& b)
{
    for (std::size_t f = 0; f < ostrel::kStepFieldCount; ++f)
    {
        const auto field = static_cast<ostrel::StepField>(f);
        if (std::bit_cast<std::uint32_t>(ostrel::stepFieldValue(a, field)) !=
            std::bit_cast<std::uint32_t>(ostrel::stepFieldValue(b, field)))
            return false;
    }
    return a.active == b.active && a.accent == b.accent && a.slide == b.slide;
}

// Only fields that differ from a fresh PatternStep are written, and a step line appears only if
// something differs. Step 6 is written as off because its timing and decay lock changed. Pitch
// carries an explicit sign, and the decay lock is written under the word decay.
TEST(PatternText, WritesOnlyWhatDiffersFromAFreshStep)
{
    PatternState p;
    p.steps[0].active = 1;
    p.steps[0].accent = true;
    p.steps[4].active = 1;
    p.steps[4].pitch = 12;
    p.steps[4].repeats = 3;
    p.steps[4].slide = true;
    p.steps[5].timing = -0.25f;
    p.steps[5].decayLock = 0.5f;
    // The length line comes from the second argument, not from the pattern passed in.
    EXPECT_EQ(ostrel::patternToText(p, 16), "Gravlox pattern v1\n"
                                            "length 16\n"
                                            "step 1 on accent\n"
                                            "step 5 on pitch=+12 repeats=3 slide\n"
                                            "step 6 off timing=-0.25 decay=0.5\n");
}

// Random steps spanning each accepted range must come back with identical bits, and the length
// must come back too.
TEST(PatternText, ReadsBackBitForBit)
{
    std::mt19937 random(99);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    PatternState p;
    for (auto& s : p.steps)
    {
        s.active = unit(random) < 0.5f ? 1 : 0;
        s.pitch = static_cast<std::int8_t>(std::lround(unit(random) * 96.0f) - 48);
        s.velocity = unit(random);
        s.length = 0.01f + unit(random) * 3.99f;
        s.chance = unit(random);
        // The factor is the float just below 0.49, so random timings stay strictly inside the
        // ±0.49 that the reader accepts. The exact value -0.49 is set separately below.
        s.timing = std::nextafter(0.49f, 0.0f) * (2.0f * unit(random) - 1.0f);
        s.decayLock = unit(random) < 0.5f ? -1.0f : unit(random);
        s.driveLock = unit(random) * 2.0f - 1.0f;
        // Repeats of 1 + round(u x 7) fall in 1 to 8, and pitches of round(u x 96) - 48 fall in
        // -48 to 48.
        s.repeats = static_cast<std::uint8_t>(1 + std::lround(unit(random) * 7.0f));
        s.accent = unit(random) < 0.3f;
        s.slide = unit(random) < 0.3f;
    }
    // These edge values test exact formatting: a tiny velocity must survive being written as text,
    // and a -0.0 timing must come back with its sign bit.
    p.steps[3].velocity = 1e-30f; // tiny, and the ends of the ranges
    p.steps[4].timing = -0.49f;
    p.steps[5].length = 0.01f;
    p.steps[6].timing = -0.0f;

    PatternText back;
    std::string error;
    // The text is written with length 37 and must read back into back.length as 37.
    ASSERT_TRUE(ostrel::patternFromText(ostrel::patternToText(p, 37), back, &error)) << error;
    EXPECT_EQ(back.length, 37);
    for (size_t i = 0; i < p.steps.size(); ++i)
        EXPECT_TRUE(sameBits(back.steps[i], p.steps[i])) << "step " << i + 1;

    // Spaces, tabs, blank lines and Windows line ends around the words are fine.
    ASSERT_TRUE(ostrel::patternFromText(
        "\r\n  Gravlox   pattern v1\r\n\tlength 4 \r\n\nstep 2  on\tvelocity=+0.5", back, &error))
        << error;
    // Leading blank lines, runs of spaces, tabs, CRLF line ends and a missing final newline are
    // all accepted, and a leading + on a number reads as positive.
    EXPECT_EQ(back.length, 4);
    EXPECT_EQ(back.steps[1].active, 1);
    EXPECT_EQ(back.steps[1].velocity, 0.5f);
    // Steps the text does not name read back as fresh steps.
    EXPECT_EQ(back.steps[0], ostrel::PatternStep{});
}

TEST(PatternText, RefusesAnythingElseWithAReasonAndChangesNothing)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // Line numbers in the sentences count from 1 and include the header line. A value of nan, inf,
    // an overflow, an empty value or trailing characters is refused as not a number. A bare key
    // without =value is not a field.
    const Case cases[] = {
        {"", "The text is empty: there is no pattern to paste."},
        {"hello", "This is not a Gravlox pattern: the text must start with \"Gravlox pattern v1\"."},
        {"Gravlox pattern v2\nlength 4", "This pattern was written by a newer version (\"v2\")."},
        {"Gravlox pattern v1\nstep 1 on", "The pattern has no length line."},
        {"Gravlox pattern v1\nlength 65", "Line 2: the length must be a whole number from 1 to 64."},
        {"Gravlox pattern v1\nlength 0", "Line 2: the length must be a whole number from 1 to 64."},
        {"Gravlox pattern v1\nlength 4\nlength 4", "Line 3: the length is given twice."},
        {"Gravlox pattern v1\nlength 4\nstep 0 on", "Line 3: a step number must be one of 1 to 64."},
        {"Gravlox pattern v1\nlength 4\nstep 65 on", "Line 3: a step number must be one of 1 to 64."},
        {"Gravlox pattern v1\nlength 4\nstep x on", "Line 3: a step number must be one of 1 to 64."},
        {"Gravlox pattern v1\nlength 4\nstep 2 on\nstep 2 off", "Line 4: step 2 is given twice."},
        {"Gravlox pattern v1\nlength 4\nstep 2", "Line 3: step 2 must be \"on\" or \"off\"."},
        {"Gravlox pattern v1\nlength 4\nstep 2 yes", "Line 3: step 2 must be \"on\" or \"off\"."},
        {"Gravlox pattern v1\nlength 4\nstep 2 on colour=red", "Line 3: \"colour=red\" is not a step field."},
        {"Gravlox pattern v1\nlength 4\nstep 2 on pitch", "Line 3: \"pitch\" is not a step field."},
        {"Gravlox pattern v1\nlength 4\nstep 2 on pitch=49",
         "Line 3: the pitch must be a whole number from -48 to 48."},
        {"Gravlox pattern v1\nlength 4\nstep 2 on pitch=1.5",
         "Line 3: the pitch must be a whole number from -48 to 48."},
        {"Gravlox pattern v1\nlength 4\nstep 2 on repeats=0",
         "Line 3: the repeats must be a whole number from 1 to 8."},
        {"Gravlox pattern v1\nlength 4\nstep 2 on velocity=1.01",
         "Line 3: the velocity 1.01 is outside 0 to 1."},
        {"Gravlox pattern v1\nlength 4\nstep 2 on velocity=nan", "Line 3: \"nan\" is not a number."},
        {"Gravlox pattern v1\nlength 4\nstep 2 on chance=inf", "Line 3: \"inf\" is not a number."},
        {"Gravlox pattern v1\nlength 4\nstep 2 on chance=1e999", "Line 3: \"1e999\" is not a number."},
        {"Gravlox pattern v1\nlength 4\nstep 2 on chance=", "Line 3: \"\" is not a number."},
        {"Gravlox pattern v1\nlength 4\nstep 2 on chance=0.5x", "Line 3: \"0.5x\" is not a number."},
        {"Gravlox pattern v1\nlength 4\nstep 2 on timing=0.5",
         "Line 3: the timing 0.5 is outside -0.49 to 0.49."},
        {"Gravlox pattern v1\nlength 4\nstep 2 on length=0", "Line 3: the length 0 is outside 0.01 to 4."},
        {"Gravlox pattern v1\nlength 4\nstep 2 on drive=on", "Line 3: \"on\" is not a number."},
        {"Gravlox pattern v1\nlength 4\nstep 2 on velocity=0.1 velocity=0.2",
         "Line 3: the velocity is given twice."},
        {"Gravlox pattern v1\nlength 4\nstep 2 on accent accent", "Line 3: the accent is given twice."},
        {"Gravlox pattern v1\nlength 4\nrate 1/16", "Line 3: \"rate\" is neither a length nor a step."},
        {"Gravlox pattern v1\nGravlox pattern v1", "Line 2: \"Gravlox\" is neither a length nor a step."},
    };
    for (const auto& c : cases)
    {
        PatternText out;
        // A length of 9 and a pitch on step 1 are set so that any partial write before the refusal
        // shows up.
        out.length = 9;
        out.steps[0].pitch = 5;
        const auto before = out.steps;
        std::string error;
        EXPECT_FALSE(ostrel::patternFromText(c.text, out, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(out.length, 9);
        // The whole step array must be unchanged after a refusal, so nothing may be written into
        // out until the text is fully accepted.
        EXPECT_EQ(out.steps, before);
    }

    PatternText out;
    std::string error;
    // Text one byte over kMaxPatternTextBytes is refused for its size, even though it holds only
    // spaces.
    EXPECT_FALSE(ostrel::patternFromText(std::string(ostrel::kMaxPatternTextBytes + 1, ' '), out, &error));
    EXPECT_EQ(error, "The text is too long to be a pattern.");
    // The 33 bytes include a NUL after the length line; the text is refused, and a null error
    // pointer is allowed.
    EXPECT_FALSE(
        ostrel::patternFromText(std::string("Gravlox pattern v1\nlength 4\n\0step", 33), out, nullptr));
}

TEST(PatternText, RandomBytesAndCutTextNeverCrash)
{
    PatternState p;
    p.steps[2].active = 1;
    p.steps[2].pitch = -7;
    const auto good = ostrel::patternToText(p, 8);
    std::mt19937 random(5);
    for (int trial = 0; trial < 2000; ++trial)
    {
        // Each trial takes a prefix of the valid text, anywhere from empty to whole, and then
        // overwrites up to three bytes with any value.
        std::string text = good.substr(0, random() % (good.size() + 1));
        for (int flips = static_cast<int>(random() % 4); flips > 0 && !text.empty(); --flips)
            text[random() % text.size()] = static_cast<char>(random() % 256);
        PatternText out;
        std::string error;
        // Accepting the text is fine; a refusal must always come with a sentence.
        if (!ostrel::patternFromText(text, out, &error))
        {
            EXPECT_FALSE(error.empty()) << text;
        }
    }
}

} // namespace

// Every pattern file must parse in an independent reader (python3-mido) with the expected
// header, tempo, notes and absolute ticks.
#include "export/ExternalTool.h"
#include "export/PatternMidiEncoder.h"
#include "model/PatternText.h"
#include "model/PatternTools.h"

#include "support/MissingTool.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel
{
namespace
{

// Prints the file as mido sees it: one line for the header, one line per message with its
// absolute tick, then the file's playing time in seconds.
constexpr const char* kDumpScript = R"(import sys
import mido

midi = mido.MidiFile(sys.argv[1])
print("file type", midi.type, "tracks", len(midi.tracks), "division", midi.ticks_per_beat)
for track in midi.tracks:
    tick = 0
    for message in track:
        tick += message.time
        if message.type == "set_tempo":
            print(tick, "tempo", message.tempo)
        elif message.type in ("note_on", "note_off"):
            print(tick, message.type, "channel", message.channel, "note", message.note, "velocity", message.velocity)
        else:
            print(tick, message.type)
print("seconds", round(midi.length, 6))
)";

class PatternMidiInterop : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        python = testing::pythonWithMido();
        if (!python)
            GRAVLOX_MISSING_TOOL(
                "no python3 with mido found; install the Debian package python3-mido to run this test");
        ASSERT_TRUE(testing::writeTextFile(scratch.file("dump.py"), kDumpScript));
    }

    std::string readWithMido(const PatternState& pattern, double bpm)
    {
        const auto path = scratch.file("pattern.mid");
        EXPECT_TRUE(testing::writeFile(path, encodePatternMidi(pattern, bpm)));
        const auto result = testing::runCommand(testing::shellQuote(*python) + " " +
                                                testing::shellQuote(scratch.file("dump.py").string()) + " " +
                                                testing::shellQuote(path.string()));
        EXPECT_EQ(result.exitStatus, 0) << "mido could not read the file";
        return result.output;
    }

    static std::string on(unsigned tick, int note, int velocity)
    {
        return std::to_string(tick) + " note_on channel 0 note " + std::to_string(note) + " velocity " +
               std::to_string(velocity) + "\n";
    }

    static std::string off(unsigned tick, int note)
    {
        return std::to_string(tick) + " note_off channel 0 note " + std::to_string(note) + " velocity 0\n";
    }

    static std::string header(int tempo)
    {
        return "file type 0 tracks 1 division 960\n0 tempo " + std::to_string(tempo) + "\n";
    }

    testing::ScratchDirectory scratch;
    std::optional<std::string> python;
};

TEST_F(PatternMidiInterop, EmptyPatternHoldsTempoAndEndOnly)
{
    const PatternState empty;
    // Sixteen sixteenths: four quarter notes long at every tempo.
    EXPECT_EQ(readWithMido(empty, 120.0), header(500000) + "3840 end_of_track\nseconds 2.0\n");
    EXPECT_EQ(readWithMido(empty, 10.0), header(3000000) + "3840 end_of_track\nseconds 12.0\n");
    EXPECT_EQ(readWithMido(empty, 1000.0), header(150000) + "3840 end_of_track\nseconds 0.6\n");
}

TEST_F(PatternMidiInterop, DefaultPatternReadsAsFiveNotesInOnePatternLength)
{
    const PatchState patch = PatchState::makeDefault();
    const std::string expected = header(500000) + on(0, 36, 90) + off(192, 36) + on(960, 36, 90) +
                                 off(1152, 36) + on(1920, 36, 102) + off(2112, 36) + on(2640, 36, 90) +
                                 off(2832, 36) + on(3360, 36, 90) + off(3552, 36) +
                                 "3840 end_of_track\nseconds 2.0\n"; // the last step's rest included
    EXPECT_EQ(readWithMido(patch.pattern, 120.0), expected);
}

TEST_F(PatternMidiInterop, LongQuarterNotePatternWithRepeatsSwingAndSlides)
{
    PatternState pattern;
    pattern.length = 64;
    pattern.rateIndex = 0; // 960 ticks per step
    pattern.rootNote = 40;
    pattern.swing = 0.25f;

    PatternStep& ratchet = pattern.steps[0];
    ratchet.active = 1;
    ratchet.repeats = 3; // every 320 ticks, gates of 0.5 * 320
    ratchet.length = 0.5f;
    ratchet.accent = true;
    ratchet.pitch = 12;

    PatternStep& early = pattern.steps[1];
    early.active = 1;
    early.timing = -0.25f; // 960 + 240 (swing) - 240
    early.velocity = 1.0f;

    PatternStep& slide = pattern.steps[62];
    slide.active = 1;
    slide.slide = true;
    slide.pitch = -5;

    PatternStep& last = pattern.steps[63];
    last.active = 1;
    last.length = 4.0f; // swung by 240, then four steps long

    const std::string expected = header(600000) + on(0, 52, 102) + off(160, 52) + on(320, 52, 102) +
                                 off(480, 52) + on(640, 52, 102) + off(800, 52) + on(960, 40, 112) +
                                 off(1728, 40) + on(59520, 35, 90) + off(60480, 35) + on(60720, 40, 90) +
                                 off(64560, 40) + "64560 end_of_track\nseconds 40.35\n"; // the held note
    EXPECT_EQ(readWithMido(pattern, 100.0), expected);
}

// A pattern built as the SEQUENCE page builds it: pasted as text, shifted right and
// duplicated. Its ratchets, slide and accent reach the file as the steps say.
TEST_F(PatternMidiInterop, PatternBuiltWithThePatternToolsReadsAsItsSteps)
{
    PatternText text;
    std::string error;
    ASSERT_TRUE(patternFromText("Gravlox pattern v1\nlength 4\nstep 1 on accent\n"
                                "step 2 on pitch=+12 repeats=2 slide\nstep 4 on pitch=-5 repeats=3\n",
                                text, &error))
        << error;
    PatternState pattern;
    pattern.steps = text.steps;
    rotatePattern(pattern, text.length, 1);
    pattern.length = static_cast<std::uint8_t>(duplicatePattern(pattern, text.length));
    ASSERT_EQ(pattern.length, 8);

    // Sixteenths of 240 ticks, gates of 0.8 of a step or of a ratchet; the slide's last repeat
    // lasts to the end of its step. Unaccented 0.8 is 90, accented 102.
    std::string pass[2];
    for (unsigned p = 0; p < 2; ++p)
    {
        const unsigned t = 960 * p;
        pass[p] = on(t, 31, 90) + off(t + 64, 31) + on(t + 80, 31, 90) + off(t + 144, 31) +
                  on(t + 160, 31, 90) + off(t + 224, 31) + on(t + 240, 36, 102) + off(t + 432, 36) +
                  on(t + 480, 48, 90) + off(t + 576, 48) + on(t + 600, 48, 90) + off(t + 720, 48);
    }
    EXPECT_EQ(readWithMido(pattern, 120.0),
              header(500000) + pass[0] + pass[1] + "1920 end_of_track\nseconds 1.0\n");
}

} // namespace
} // namespace ostrel

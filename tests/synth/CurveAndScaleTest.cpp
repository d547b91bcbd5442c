/*
 * Checks scale snapping and curve evaluation. snapToScale takes a note, a scale row counted from 1
 * (0 turns snapping off) and an amount, and the cases pin down its tie, octave and amount rules.
 * The engine test then shows a voice keeping its played key beside the snapped pitch. Curves are
 * built by makeCurve and evaluated at single times by evaluateCurve, and evaluateCurveRun must
 * reproduce those single results bit for bit over runs of sorted times.
 */
#include "EngineHarness.h"
#include "synth/CurveEvaluation.h"
#include "synth/ScaleSnapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace ostrel
{
namespace
{

// One snapToScale check: a description printed on failure, the scale row (1 is Major in the order
// RowLabelsInChoiceOrder checks, 0 is off), the snap amount, the input note and the expected
// result.
struct SnapCase
{
    const char* what;
    int scale;
    float amount;
    float note;
    float expected;
};

// The amount scales the move toward the chosen degree: 61 with Major at 0.5 goes half the way to
// 60, giving 60.5, and an amount of 0 or below leaves the note unchanged. Snapping works within
// the note's own octave, so the next root is a candidate only for rows that list degree 12, as the
// Major case at 71.6 and the pentatonic case at 71.4 show.
TEST(ScaleSnapping, Cases)
{
    const SnapCase cases[] = {
        {"C# ties between C and D: the earlier degree wins", 1, 1.0f, 61.0f, 60.0f},
        {"71.6 goes to B, the next root is not a Major degree", 1, 1.0f, 71.6f, 71.0f},
        {"half snap pulls half way", 1, 0.5f, 61.0f, 60.5f},
        {"scale off", 0, 1.0f, 61.0f, 61.0f},
        {"snap amount 0", 1, 0.0f, 61.0f, 61.0f},
        {"negative snap amount", 1, -1.0f, 61.0f, 61.0f},
        {"Blues lists 12: the next root is a candidate", 8, 1.0f, 59.6f, 60.0f},
        {"Maj Pent lists 12: 71.4 goes to the next C", 10, 1.0f, 71.4f, 72.0f},
        {"Min Pent minor third", 11, 1.0f, 62.8f, 63.0f},
        {"Minor: 11 is nearer 10 than 0 of the same octave", 2, 1.0f, 47.0f, 46.0f},
        {"negative notes keep their octave", 1, 1.0f, -1.0f, -1.0f},
        {"negative C# snaps to C", 1, 1.0f, -11.0f, -12.0f},
        {"Melodic Minor has the minor second", 12, 1.0f, 61.2f, 61.0f},
        {"Lydian raised fourth", 6, 1.0f, 54.4f, 54.0f},
    };
    for (const SnapCase& c : cases)
        EXPECT_FLOAT_EQ(snapToScale(c.note, c.scale, c.amount), c.expected) << c.what;
}

// Each listed degree, placed in the octave from 48, must come back unchanged, and it must pull a
// note 0.3 above it back onto itself.
TEST(ScaleSnapping, EveryDegreeOfEveryRowIsKeptAndAttracts)
{
    for (int row = 1; row <= static_cast<int>(kScaleCount); ++row)
    {
        for (const float degree : kScaleRows[static_cast<std::size_t>(row - 1)].degrees)
        {
            const float note = 48.0f + degree;
            EXPECT_EQ(snapToScale(note, row, 1.0f), note) << kScaleRows[row - 1].label << " " << degree;
            EXPECT_FLOAT_EQ(snapToScale(note + 0.3f, row, 1.0f), note) << kScaleRows[row - 1].label;
            // From below, degrees 0 and 12 are skipped: a note just under an octave boundary
            // belongs to the octave beneath, where which degree wins depends on whether the row
            // lists 12.
            if (degree > 0.0f && degree < 12.0f)
            {
                EXPECT_FLOAT_EQ(snapToScale(note - 0.3f, row, 1.0f), note) << kScaleRows[row - 1].label;
            }
        }
    }
}

// kScaleRows is indexed from 0 while the scale choice counts from 1, so labels[i] is the row that
// scale i + 1 selects.
TEST(ScaleSnapping, RowLabelsInChoiceOrder)
{
    const char* labels[] = {"Major",   "Minor", "Dorian",         "Mixolydian", "Phrygian", "Lydian",
                            "Locrian", "Blues", "Harmonic Minor", "Maj Pent",   "Min Pent", "Melodic Minor"};
    for (std::size_t i = 0; i < kScaleCount; ++i)
        EXPECT_EQ(kScaleRows[i].label, labels[i]);
}

TEST(ScaleSnapping, EngineReadsScaleAndSnapParameters)
{
    EngineHarness harness;
    PatchState patch = PatchState::makeDefault();
    patch.parameters[parameterIndex(ParameterId::SynthScale)] = 1.0f / 12.0f; // Major
    patch.parameters[parameterIndex(ParameterId::SynthScaleSnap)] = 1.0f;
    harness.setPatch(patch);
    // At full snap the played 61 must land on 60, while the voice keeps 61 as its note and holds
    // the snapped pitch separately.
    EngineTestAccess::trigger(harness.engine(), noteOn(0, 61));
    EXPECT_EQ(EngineTestAccess::voice(harness.engine(), 0).snappedNote, 60.0f);
    EXPECT_EQ(EngineTestAccess::voice(harness.engine(), 0).note, 61);
}

// Copies the points in the order given and counts them; nothing sorts them, so every list below is
// already in time order.
Curve makeCurve(std::initializer_list<CurvePoint> points)
{
    Curve curve;
    for (const CurvePoint& p : points)
        curve.points[curve.count++] = p;
    return curve;
}

// Points read as time, value, tension and a flag that adds the offset argument to that point's
// value. An empty curve yields 0.
TEST(CurveEvaluation, Cases)
{
    const Curve empty;
    EXPECT_EQ(evaluateCurve(empty, 0.5f, 3.0f), 0.0f);

    const Curve linear = makeCurve({{0.0f, 0.0f, 0.0f, false, false}, {1.0f, 10.0f, 0.0f, true, false}});
    EXPECT_EQ(evaluateCurve(linear, -1.0f, 2.0f), 0.0f) << "before the first point";
    EXPECT_EQ(evaluateCurve(linear, 0.5f, 0.0f), 5.0f);
    // Only the second point is flagged, so it becomes 10 + 2 = 12 while the first stays 0, and
    // halfway between them gives 6.
    EXPECT_EQ(evaluateCurve(linear, 0.5f, 2.0f), 6.0f) << "only the flagged point is offset";
    EXPECT_EQ(evaluateCurve(linear, 3.0f, 2.0f), 12.0f) << "after the last point";

    const Curve firstKeyed = makeCurve({{0.2f, 1.0f, 0.0f, true, false}, {1.0f, 1.0f, 0.0f, false, false}});
    // Before the first point the curve holds that point's value, here flagged: 1 + 4 = 5.
    EXPECT_EQ(evaluateCurve(firstKeyed, 0.1f, 4.0f), 5.0f);

    const Curve smooth = makeCurve({{0.0f, 0.0f, 1.0f, false, false}, {1.0f, 1.0f, 1.0f, false, false}});
    EXPECT_FLOAT_EQ(evaluateCurve(smooth, 0.25f, 0.0f), 0.15625f) << "smoothstep (3 - 2u) u^2";

    const Curve root = makeCurve({{0.0f, 0.0f, -1.0f, false, false}, {1.0f, 1.0f, -1.0f, false, false}});
    EXPECT_FLOAT_EQ(evaluateCurve(root, 0.25f, 0.0f), 0.5f) << "square root for negative tension";

    const Curve halfway = makeCurve({{0.0f, 0.0f, -0.5f, false, false}, {1.0f, 1.0f, -0.5f, false, false}});
    EXPECT_FLOAT_EQ(evaluateCurve(halfway, 0.25f, 0.0f), 0.375f) << "(sqrt(u) - u) * 0.5 + u";

    // A segment's shape follows the mean of its two tensions. +0.5 and -0.5 average to 0, the
    // straight line, while -0.5 at both ends blends halfway between straight and square root.
    const Curve cancelling = makeCurve({{0.0f, 0.0f, 0.5f, false, false}, {1.0f, 1.0f, -0.5f, false, false}});
    EXPECT_FLOAT_EQ(evaluateCurve(cancelling, 0.25f, 0.0f), 0.25f) << "mean tension 0 is straight";

    const Curve step = makeCurve({{0.0f, 0.0f, 0.0f, false, false},
                                  {0.5f, 0.0f, 0.0f, false, false},
                                  {0.5f, 1.0f, 0.0f, false, false},
                                  {1.0f, 1.0f, 0.0f, false, false}});
    // Two points share time 0.5. At exactly that time the segment ending there gives 0; any later
    // time uses the segment after the edge.
    EXPECT_EQ(evaluateCurve(step, 0.5f, 0.0f), 0.0f) << "at a vertical edge the earlier segment applies";
    EXPECT_EQ(evaluateCurve(step, 0.5001f, 0.0f), 1.0f);
}

// A run of non-decreasing times searches each segment once; every value must still be the one
// a time evaluated alone gives, bit for bit, wherever the run starts and ends.
TEST(CurveEvaluation, RunsMatchSingleTimes)
{
    struct Case
    {
        const char* name;
        Curve curve;
    };
    const Case cases[] = {
        {"empty", Curve{}},
        {"one point", makeCurve({{0.3f, 2.0f, 0.0f, true, false}})},
        {"shaped segments", makeCurve({{0.1f, 5.0f, 0.8f, true, false},
                                       {0.25f, -3.0f, -0.9f, false, false},
                                       {0.6f, 1.0f, 0.2f, true, false},
                                       {0.9f, 0.0f, -0.4f, false, false}})},
        {"vertical edges and repeated points", makeCurve({{0.0f, 0.0f, 0.0f, false, false},
                                                          {0.5f, 0.0f, 0.0f, false, false},
                                                          {0.5f, 1.0f, 0.0f, true, false},
                                                          {0.5f, 0.5f, -1.0f, false, false},
                                                          {0.7f, 0.2f, 1.0f, true, false},
                                                          {0.7f, 0.2f, 1.0f, true, false}})},
    };
    // Times through and beyond each curve, with steps small and large, some repeated.
    std::vector<float> times;
    // The times accumulate in float steps; rounding drift does not matter, because both paths read
    // the same stored times.
    for (float t = -0.05f; t < 1.2f; t += 0.0137f)
        times.push_back(t);
    // upper_bound places each repeat after its equals, so the list stays non-decreasing as a run
    // requires; 1.5 lies past every curve's last point.
    for (const float t : {0.5f, 0.5f, 0.5f, 0.7f, 0.7f, 1.5f, 1.5f})
        times.insert(std::upper_bound(times.begin(), times.end(), t), t);

    for (const Case& c : cases)
    {
        // An offset of 3.5 brings the flagged points into play, and 0 leaves them plain.
        for (const float offset : {0.0f, 3.5f})
        {
            // Run lengths of 1, 7 and 64 make runs start and stop inside segments, on edges and
            // across repeats.
            for (const std::size_t runLength : {std::size_t{1}, std::size_t{7}, std::size_t{64}})
            {
                SCOPED_TRACE(std::string(c.name) + ", offset " + std::to_string(offset) + ", runs of " +
                             std::to_string(runLength));
                std::vector<float> values(times.size());
                for (std::size_t start = 0; start < times.size(); start += runLength)
                {
                    // The last run takes only what is left; for example, 10 times in runs of 7
                    // give a run of 7, then a run of 3.
                    const auto n = static_cast<std::uint32_t>(std::min(runLength, times.size() - start));
                    evaluateCurveRun(c.curve, times.data() + start, n, offset, values.data() + start);
                }
                // Comparing bit patterns catches differences that EXPECT_FLOAT_EQ would accept,
                // including -0 against +0.
                for (std::size_t i = 0; i < times.size(); ++i)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(values[i]),
                              std::bit_cast<std::uint32_t>(evaluateCurve(c.curve, times[i], offset)))
                        << "at t = " << times[i];
            }
        }
    }
}

} // namespace
} // namespace ostrel

// libFuzzer target: pattern text as pasted from the clipboard.
//
// Besides the sanitizers, it checks the reader's promises: a refusal leaves the pattern alone
// and names its reason; an accepted text gives steps whose every field is in its range, and
// writing them and reading that back gives the same steps.

#include "model/PatternFields.h"
#include "model/PatternText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{

void require(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "patternFromText property failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ostrel::PatternText pattern;
    pattern.length = 7;
    pattern.steps[0].pitch = 3;
    const auto untouched = pattern;
    std::string error = "stale";
    if (!ostrel::patternFromText(text, pattern, &error))
    {
        require(pattern.length == untouched.length && pattern.steps == untouched.steps,
                "pattern changed on refusal");
        require(!error.empty() && error != "stale", "refusal without a reason");
        return 0;
    }
    require(pattern.length >= 1 && pattern.length <= 64, "length out of range");
    for (const auto& step : pattern.steps)
        for (std::size_t f = 0; f < ostrel::kStepFieldCount; ++f)
        {
            const auto field = static_cast<ostrel::StepField>(f);
            require(ostrel::stepFieldRange(field).contains(ostrel::stepFieldValue(step, field)),
                    "field out of range");
        }

    ostrel::PatternState state;
    state.steps = pattern.steps;
    ostrel::PatternText again;
    require(ostrel::patternFromText(ostrel::patternToText(state, pattern.length), again, &error),
            "written text not read back");
    require(again.length == pattern.length && again.steps == pattern.steps, "round trip changed the pattern");
    return 0;
}

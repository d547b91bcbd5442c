// libFuzzer target: residual FLAC streams (as found in a document's asset).
//
// Besides the sanitizers, it checks the decoder's promises: a failure resets the outputs and
// names its reason; a success gives 1..65536 samples within [-1, 1] that encode and decode
// to the same values again.

#include "state/ResidualFlac.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

void require(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "decodeResidualFlac property failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<float> samples{0.5f};
    std::uint32_t rate = 1234;
    std::string error = "stale";
    if (!ostrel::decodeResidualFlac({data, size}, samples, rate, &error))
    {
        require(samples.empty() && rate == 0, "outputs not reset on failure");
        require(!error.empty() && error != "stale", "failure without a message");
        return 0;
    }

    require(error.empty(), "error text left on success");
    require(!samples.empty() && samples.size() <= ostrel::kResidualFlacMaxSamples,
            "sample count out of range");
    require(rate >= 1 && rate <= ostrel::kFlacMaxSampleRate, "sample rate out of range");
    for (const float s : samples)
        require(s >= -1.0f && s <= 1.0f, "sample outside [-1, 1]");

    const auto stream = ostrel::encodeResidualFlac(samples, rate);
    std::vector<float> again;
    std::uint32_t againRate = 0;
    require(ostrel::decodeResidualFlac(stream, again, againRate), "re-encoded stream does not decode");
    require(again == samples && againRate == rate, "re-encoded stream decodes differently");
    return 0;
}

/*
 * Builds the reference outputs that the command-line tests compare against, by calling the export
 * and render code directly. defaultRequest fills a render request from a patch. expectedStemFiles
 * renders that request once, cuts all four stems to one shared frame count, and encodes each stem
 * as a WAV file. expectedPatternFile maps the sequencer parameters into the patch's pattern before
 * encoding it as MIDI. readWaveHeader checks written files against the fixed 44-byte layout that
 * the encoder uses.
 */
#include "cli/ExpectedFiles.h"

#include "export/PatternMidiEncoder.h"
#include "export/StemTrim.h"
#include "model/ParameterCatalogue.h"

#include <cmath>
#include <cstring>
#include <span>

namespace ostrel::testing
{
namespace
{

// Reads a little-endian value at a byte offset with no bounds check, so the caller must make sure
// that at + 3 lies inside the vector; readWaveHeader does this by requiring at least 44 bytes
// first.
std::uint32_t le32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t le16(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

} // namespace

std::array<std::string, 4> stemFileNames(WaveEncoding encoding)
{
    // Float32 selects the 32f suffix, and every other encoding selects the 24-bit suffix, so the
    // first name is either "gravlox-main-32f.wav" or "gravlox-main-24bit.wav".
    const std::string suffix = encoding == WaveEncoding::Float32 ? "-32f.wav" : "-24bit.wav";
    std::array<std::string, 4> names;
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = kStemFileStems[i] + suffix;
    return names;
}

std::unique_ptr<OfflineRenderRequest> defaultRequest(const PatchState& patch)
{
    auto request = std::make_unique<OfflineRenderRequest>();
    request->patch = patch;
    request->sampleRate = 48000.0;
    // Maps Length linearly onto 0.25 s to 12 s: a value of 0 gives 0.25 s, 1 gives 12 s, and 0.5
    // gives 6.125 s.
    request->durationSeconds =
        0.25 + 11.75 * static_cast<double>(patch.parameters[parameterIndex(ParameterId::SynthLength)]);
    request->note = 36;
    request->velocity = 1.0f;
    request->accent = true;
    request->quality = Quality::Ultra;
    return request;
}

std::array<std::vector<std::uint8_t>, 4> expectedStemFiles(const OfflineRenderRequest& request,
                                                           WaveEncoding encoding)
{
    RenderedStems stems;
    std::string error;
    // If the render fails, the function returns four empty byte vectors and the error text is
    // dropped.
    if (!renderOffline(request, stems, &error))
        return {};
    // Exports end 10 ms after the set's last audible sample (export/StemTrim.h).
    const std::span<const float> all[] = {stems.main, stems.cleanSub, stems.character, stems.transient};
    // One frame count is taken over all four stems, so every stem file has the same length;
    // span::first needs each stem to hold at least that many samples.
    const std::size_t frames = audibleFrameCount(all, stems.sampleRate);
    const auto encode = [&](const std::vector<float>& stem)
    { return encodeStereoWave(std::span<const float>(stem).first(frames), stems.sampleRate, encoding); };
    return {encode(stems.main), encode(stems.cleanSub), encode(stems.character), encode(stems.transient)};
}

std::vector<std::uint8_t> expectedPatternFile(const PatchState& patch, double bpm)
{
    PatternState pattern = patch.pattern;
    const auto value = [&](ParameterId id) { return patch.parameters[parameterIndex(id)]; };
    // Maps 0..1 onto a length of 1..64. For example, 0.5 gives lround(31.5) = 32, plus 1 = 33.
    pattern.length = static_cast<std::uint8_t>(std::lround(value(ParameterId::SequencerLength) * 63.0f) + 1);
    // Gives rate indices 0..5; lround rounds halves away from zero, so 0.5 gives 3.
    pattern.rateIndex = static_cast<std::uint8_t>(std::lround(value(ParameterId::SequencerRate) * 5.0f));
    pattern.swing = value(ParameterId::SequencerSwing) * 0.49f;
    return encodePatternMidi(pattern, bpm);
}

bool readWaveHeader(const std::vector<std::uint8_t>& file, WaveHeader& header)
{
    // Each chunk ID is checked at a fixed offset, so any file with an extra chunk between "fmt "
    // and "data" is rejected.
    if (file.size() < 44 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WAVE", 4) != 0 || std::memcmp(file.data() + 12, "fmt ", 4) != 0 ||
        std::memcmp(file.data() + 36, "data", 4) != 0)
        return false;
    header.format = le16(file, 20);
    header.channels = le16(file, 22);
    header.sampleRate = le32(file, 24);
    header.bitsPerSample = le16(file, 34);
    header.dataBytes = le32(file, 40);
    // The fields are already filled in at this point, but the function returns true only when the
    // data size plus the 44 header bytes equals the file size exactly; a trailing byte makes it
    // fail.
    return header.dataBytes + 44u == file.size();
}

} // namespace ostrel::testing

/*
 * Restores a patch from a saved-state document of schema 1, 2 or 3. restoreSavedState resets a
 * heap-allocated working patch to its defaults and runs DocumentReader over it. It moves the
 * result into the caller's patch only on success, so a failed restore leaves that patch as it was.
 * DocumentReader reads the schema version, then the sound engine, identity, parameters and curves,
 * pattern and residual, in that order. It stops at the first failure and ends with
 * validatePatchState over the whole patch. Schema 3 is read strictly; older schemas are clamped
 * and marked as migrated.
 */
#include "state/PatchReader.h"

#include "model/PatternFields.h"
#include "model/SoundContract.h"
#include "model/Validation.h"
#include "state/Base64.h"
#include "state/JsonScanner.h"
#include "state/PatchFieldReaders.h"
#include "state/ResidualFlac.h"
#include "state/Sha256.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace ostrel
{
namespace
{

using namespace json_scan;

// Upper bound, in bytes, for the patch name and the sound engine ID.
constexpr std::size_t kMaxTextBytes = 128;
// Highest residual sample rate accepted; it also keeps the later cast to 32 bits lossless.
constexpr std::uint64_t kMaxResidualSampleRate = 768000;

StateRestoreResult invalid(const char* message)
{
    return {StateRestoreStatus::invalid, message, {}};
}

// Reads one document into a working patch that starts at the defaults.
class DocumentReader
{
  public:
    DocumentReader(std::string_view documentText, PatchState& workingPatch)
        : document(documentText), patch(workingPatch)
    {
    }

    StateRestoreResult read()
    {
        std::uint64_t version = 0;
        // The version is read first because it decides strictness and how the sound engine is
        // found.
        if (!parseUnsigned(member(document, "schemaVersion"), version))
            return invalid("Invalid or missing patch schemaVersion");
        if (version < 1 || version > 3)
            return {StateRestoreStatus::unsupportedSchema, "Unsupported patch schemaVersion", {}};
        schema = static_cast<std::uint32_t>(version);
        strict = schema == 3;
        // The restored patch carries kPatchSchemaVersion whatever version the document had.
        patch.schemaVersion = kPatchSchemaVersion;

        // Sound engine failures have their own statuses, so this step returns a full result. The
        // other steps return only a message, which is null on success.
        if (auto failure = readSoundEngine(); failure.status != StateRestoreStatus::ok)
            return failure;
        for (auto step : {&DocumentReader::readIdentity, &DocumentReader::readParametersAndCurves,
                          &DocumentReader::readPattern, &DocumentReader::readResidual})
            if (const char* failure = (this->*step)())
                return invalid(failure);
        // After every field is read, the patch is checked as a whole against the sound contract,
        // strict documents included.
        if (!validatePatchState(patch))
            return invalid("Patch state values are outside the sound contract");
        return {};
    }

  private:
    StateRestoreResult readSoundEngine()
    {
        // Schemas 1 and 2 have no soundEngine member. They get the baseline contract and a
        // provenance naming the schema they came from.
        if (schema != 3)
        {
            patch.soundEngineId = std::string(baselineSoundContract().id);
            patch.provenance = schema == 1 ? kProvenanceMigratedFromSchema1 : kProvenanceMigratedFromSchema2;
            return {};
        }
        const std::string_view soundEngine = member(document, "soundEngine");
        std::string id;
        if (!parseString(member(soundEngine, "id"), id) || id.empty() || id.size() > kMaxTextBytes)
            return invalid("Invalid or missing sound engine ID");
        // A well-formed but unknown ID has its own status and carries the ID in the result.
        if (findSoundContract(id) == nullptr)
            return {StateRestoreStatus::missingEngine, "This project needs an unavailable sound engine", id};
        patch.soundEngineId = std::move(id);

        std::string provenance;
        // Exactly three provenance strings are accepted. The two legacy names map to the same
        // values that schemas 1 and 2 get.
        if (!parseString(member(soundEngine, "provenance"), provenance))
            return invalid("Invalid or missing sound provenance");
        if (provenance == "verified-schema-3")
            patch.provenance = kProvenanceVerified;
        else if (provenance == "legacy-schema-1-unverified")
            patch.provenance = kProvenanceMigratedFromSchema1;
        else if (provenance == "legacy-schema-2-unverified")
            patch.provenance = kProvenanceMigratedFromSchema2;
        else
            return invalid("Unknown sound provenance");
        return {};
    }

    const char* readIdentity()
    {
        // parseString fills patch.name before the length check. On failure the whole working patch
        // is discarded, so the caller never sees the long name.
        if (!parseString(member(document, "name"), patch.name) || patch.name.size() > kMaxTextBytes)
            return "Invalid patch name";
        if (!parseUnsigned(member(document, "randomSeed"), patch.randomSeed))
            return "Invalid randomSeed";
        return nullptr;
    }

    const char* readParametersAndCurves()
    {
        std::size_t count = 0;
        const bool parametersRead =
            parseFlatArray(member(document, "parameters"),
                           [&](std::string_view piece)
                           {
                               float value = 0.0f;
                               // The count check comes first, so a surplus element refuses the
                               // array instead of writing past kParameterCount.
                               if (count == kParameterCount || !parseFloat(piece, value))
                                   return false;
                               // Strict mode refuses values outside 0..1; lenient values go
                               // through clampNormalized.
                               if (strict && (value < 0.0f || value > 1.0f))
                                   return false;
                               patch.parameters[count++] = clampNormalized(value);
                               return true;
                           });
        if (!parametersRead || count != kParameterCount)
            return "Invalid parameter array";

        // In both modes, each curve needs at least two points.
        if (!readCurve(member(document, "pitchCurve"), patch.pitchCurve, kPitchCurveValueRange.minimum,
                       kPitchCurveValueRange.maximum, strict) ||
            patch.pitchCurve.count < 2)
            return "Invalid pitch curve";
        if (!readCurve(member(document, "amplitudeCurve"), patch.amplitudeCurve,
                       kAmplitudeCurveValueRange.minimum, kAmplitudeCurveValueRange.maximum, strict) ||
            patch.amplitudeCurve.count < 2)
            return "Invalid amplitude curve";
        return nullptr;
    }

    const char* readPattern()
    {
        const std::string_view text = member(document, "pattern");
        auto& pattern = patch.pattern;

        if (!parseBool(member(text, "enabled"), pattern.enabled))
            return "Invalid pattern enabled flag";
        std::uint64_t length = 0;
        // The length may be anything from 1 to kPatternStepCapacity, yet the steps array below
        // must still hold the full capacity.
        if (!parseUnsigned(member(text, "length"), length) || length < 1 || length > kPatternStepCapacity)
            return "Invalid pattern length";
        pattern.length = static_cast<std::uint8_t>(length);
        std::uint64_t rateIndex = 0;
        if (!parseUnsigned(member(text, "rateIndex"), rateIndex) || rateIndex > 5)
            return "Invalid pattern rate";
        pattern.rateIndex = static_cast<std::uint8_t>(rateIndex);

        float rootNote = 0.0f;
        // Both modes refuse a root note outside 0..127. Strict mode also refuses fractions, while
        // lenient mode rounds them, so 60.5 becomes 61.
        if (!parseFloat(member(text, "rootNote"), rootNote) || rootNote < 0.0f || rootNote > 127.0f ||
            (strict && rootNote != std::trunc(rootNote)))
            return "Invalid pattern root note";
        pattern.rootNote = static_cast<std::uint8_t>(std::round(rootNote));

        float swing = 0.0f;
        if (!parseFloat(member(text, "swing"), swing) || (strict && (swing < 0.0f || swing > 1.0f)))
            return "Invalid pattern swing";
        // In lenient mode swing is clamped, so 1.3 becomes 1.
        pattern.swing = std::clamp(swing, 0.0f, 1.0f);

        std::size_t count = 0;
        const bool stepsRead = parseFlatArray(
            member(text, "steps"), [&](std::string_view piece)
            { return count < kPatternStepCapacity && readStep(piece, pattern.steps[count++], strict); });
        if (!stepsRead || count != kPatternStepCapacity)
            return "Invalid step array";
        return nullptr;
    }

    const char* readResidual()
    {
        const std::string_view text = member(document, "residual");
        auto& residual = patch.residual;

        std::uint64_t sampleRate = 0;
        if (!parseUnsigned(member(text, "sampleRate"), sampleRate) || sampleRate > kMaxResidualSampleRate)
            return "Invalid residual sample rate";
        residual.sampleRate = static_cast<std::uint32_t>(sampleRate);
        if (!readHash(member(text, "contentHash"), residual.contentHash))
            return "Invalid residual hash";
        // The legacy reader counts up from here, and an empty FLAC asset leaves the count at 0.
        residual.sampleCount = 0;

        // Schema 1 embeds the samples as numbers; schemas 2 and 3 embed a base64 FLAC asset.
        return schema == 1 ? readLegacySamples(text) : readFlacAsset(text);
    }

    // Schema 1 kept the samples as a plain array; its hash is not compared.
    const char* readLegacySamples(std::string_view text)
    {
        auto& residual = patch.residual;
        const bool read =
            parseFlatArray(member(text, "samples"),
                           [&](std::string_view piece)
                           {
                               float sample = 0.0f;
                               if (residual.sampleCount == kResidualCapacity || !parseFloat(piece, sample))
                                   return false;
                               // Legacy samples are clamped to -1..1 rather than refused.
                               residual.samples[residual.sampleCount++] = std::clamp(sample, -1.0f, 1.0f);
                               return true;
                           });
        return read ? nullptr : "Invalid legacy residual samples";
    }

    const char* readFlacAsset(std::string_view text)
    {
        auto& residual = patch.residual;
        std::string codec;
        std::string asset;
        if (!parseString(member(text, "codec"), codec) || codec != "flac" ||
            !parseString(member(text, "asset"), asset))
            return "Invalid residual codec or asset";

        // An empty asset means no samples. It is accepted only when every hash byte is zero.
        if (asset.empty())
        {
            const bool hashIsZero = std::all_of(residual.contentHash.begin(), residual.contentHash.end(),
                                                [](std::uint8_t byte) { return byte == 0; });
            return hashIsZero ? nullptr : "Empty residual asset has a non-empty content hash";
        }

        std::vector<std::uint8_t> flac;
        if (!base64Decode(asset, flac))
            return "Invalid residual FLAC base64";
        // The hash is checked on the decoded FLAC bytes before they are decoded as audio.
        if (sha256(flac) != residual.contentHash)
            return "Residual FLAC content hash mismatch";
        std::vector<float> samples;
        std::uint32_t flacRate = 0;
        // The decoder's message is kept in a member, so the returned pointer stays valid while
        // read() builds its result.
        if (!decodeResidualFlac(flac, samples, flacRate, &decoderMessage))
            return decoderMessage.c_str();
        // The stream's rate must equal the stated sampleRate, and its samples must fit the fixed
        // buffer before the copy.
        if (flacRate != residual.sampleRate || samples.size() > kResidualCapacity)
            return "Residual FLAC metadata does not match patch state";
        std::copy(samples.begin(), samples.end(), residual.samples.begin());
        residual.sampleCount = static_cast<std::uint32_t>(samples.size());
        return nullptr;
    }

    std::string_view document;
    PatchState& patch;
    std::uint32_t schema = 0;
    bool strict = false;
    std::string decoderMessage;
};

} // namespace

StateRestoreResult restoreSavedState(std::string_view document, PatchState& patch)
{
    // About 260 kB: the working patch lives on the heap.
    auto working = std::make_unique<PatchState>();
    working->resetToDefault();
    StateRestoreResult result = DocumentReader(document, *working).read();
    if (result.status == StateRestoreStatus::ok)
        patch = std::move(*working);
    return result;
}

} // namespace ostrel

/*
 * Turns a PatchState into one line of JSON text with a fixed key order, built by appending to a
 * single string. The residual samples are first encoded to the FLAC subset, hashed with SHA-256
 * and base64-encoded into the asset field, so the document carries both the audio and a digest of
 * its bytes. Numbers go through to_chars, which keeps the process locale out of the text, and
 * strings go through escapeJson. The helpers only append, so each relies on its caller to write
 * the separators around it.
 */
#include "state/PatchWriter.h"

#include "state/Base64.h"
#include "state/ResidualFlac.h"
#include "state/Sha256.h"

#include <algorithm>
#include <charconv>
#include <span>

namespace ostrel
{
namespace
{

constexpr std::string_view kHex = "0123456789abcdef";

// Writes the decimal form; 24 chars hold any 64-bit value (at most 20 digits and a sign), so
// to_chars cannot run out of room and result.ptr always marks the end.
template <typename Integer> void writeInteger(Integer value, std::string& out)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// 8-bit fields are written as numbers, never as characters.
void writeUnsigned(std::uint64_t value, std::string& out)
{
    writeInteger(value, out);
}

void writeFlag(bool flag, std::string& out)
{
    out += flag ? '1' : '0';
}

// An unknown provenance code gives an empty view, so the document then holds an empty provenance
// string rather than failing.
std::string_view provenanceText(std::uint8_t provenance) noexcept
{
    switch (provenance)
    {
    case kProvenanceVerified:
        return "verified-schema-3";
    case kProvenanceMigratedFromSchema1:
        return "legacy-schema-1-unverified";
    case kProvenanceMigratedFromSchema2:
        return "legacy-schema-2-unverified";
    default:
        return {};
    }
}

// Each step is a fixed-position array: active, pitch, the six floats in the listed order, repeats,
// accent, slide.
void writeStep(const PatternStep& step, std::string& out)
{
    out += '[';
    writeUnsigned(step.active, out);
    out += ',';
    writeInteger(int{step.pitch}, out);
    for (const float value :
         {step.velocity, step.length, step.chance, step.timing, step.decayLock, step.driveLock})
    {
        out += ',';
        writeFloat(value, out);
    }
    out += ',';
    writeUnsigned(step.repeats, out);
    out += ',';
    writeFlag(step.accent, out);
    out += ',';
    writeFlag(step.slide, out);
    out += ']';
}

// Two lowercase hex digits per byte, high nibble first, so a 32-byte digest becomes 64 characters.
void writeHash(const Sha256Digest& hash, std::string& out)
{
    for (const std::uint8_t byte : hash)
    {
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
}

} // namespace

void writeFloat(float value, std::string& out)
{
    // to_chars with a precision is specified as printf in the C locale, so the process
    // locale never reaches the document.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::general, 9);
    out.append(buffer, result.ptr);
}

void escapeJson(std::string_view text, std::string& out)
{
    for (const char c : text)
    {
        switch (c)
        {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20)
                out += c;
            break;
        }
    }
}

void writeCurve(const Curve& curve, std::string& out)
{
    out += '[';
    // A count above the capacity is capped, so the loop never reads past the points array.
    const std::size_t count = std::min<std::size_t>(curve.count, Curve::kCapacity);
    for (std::size_t i = 0; i < count; ++i)
    {
        const CurvePoint& point = curve.points[i];
        if (i > 0)
            out += ',';
        out += '[';
        writeFloat(point.time, out);
        out += ',';
        writeFloat(point.value, out);
        out += ',';
        writeFloat(point.tension, out);
        out += ',';
        writeFlag(point.keytrack, out);
        out += ',';
        writeFlag(point.phaseLock, out);
        out += ']';
    }
    out += ']';
}

std::string serializeState(const PatchState& patch)
{
    const auto& residual = patch.residual;
    // The stated sample count is capped at the vector's size, so the span handed to the encoder
    // never reaches past the stored samples.
    const std::size_t sampleCount = std::min<std::size_t>(residual.sampleCount, residual.samples.size());
    const std::vector<std::uint8_t> flac =
        encodeResidualFlac(std::span<const float>(residual.samples.data(), sampleCount), residual.sampleRate);
    // When the encoder returns nothing (no samples or an unusable rate), the default-initialised
    // digest is written instead of a hash and the asset field is empty.
    const Sha256Digest hash = flac.empty() ? Sha256Digest{} : sha256(flac);

    std::string out;
    // Reserving the base64 size plus a fixed margin for the other fields and the two free-text
    // strings is meant to let the whole document be built without reallocating.
    out.reserve(base64Length(flac.size()) + 8192 + patch.name.size() + patch.soundEngineId.size());

    out += "{\"schemaVersion\":";
    writeUnsigned(patch.schemaVersion, out);
    out += ",\"soundEngine\":{\"id\":\"";
    escapeJson(patch.soundEngineId, out);
    out += "\",\"provenance\":\"";
    out += provenanceText(patch.provenance);
    out += "\"}";

    out += ",\"name\":\"";
    escapeJson(patch.name, out);
    out += '"';
    out += ",\"randomSeed\":";
    writeUnsigned(patch.randomSeed, out);

    out += ",\"parameters\":[";
    for (std::size_t i = 0; i < kParameterCount; ++i)
    {
        if (i > 0)
            out += ',';
        // Parameters are clamped on the way out, so out-of-range values held in memory never reach
        // the document.
        writeFloat(clampNormalized(patch.parameters[i]), out);
    }
    out += "],\"pitchCurve\":";
    writeCurve(patch.pitchCurve, out);
    out += ",\"amplitudeCurve\":";
    writeCurve(patch.amplitudeCurve, out);

    const auto& pattern = patch.pattern;
    out += ",\"pattern\":{\"enabled\":";
    out += pattern.enabled ? "true" : "false";
    out += ",\"length\":";
    writeUnsigned(pattern.length, out);
    out += ",\"rateIndex\":";
    writeUnsigned(pattern.rateIndex, out);
    out += ",\"rootNote\":";
    writeUnsigned(pattern.rootNote, out);
    out += ",\"swing\":";
    writeFloat(pattern.swing, out);
    out += ",\"steps\":[";
    for (std::size_t i = 0; i < pattern.steps.size(); ++i)
    {
        if (i > 0)
            out += ',';
        writeStep(pattern.steps[i], out);
    }

    out += "]},\"residual\":{\"sampleRate\":";
    writeUnsigned(residual.sampleRate, out);
    out += ",\"contentHash\":\"";
    writeHash(hash, out);
    out += "\",\"codec\":\"flac\",\"asset\":\"";
    base64Encode(flac, out);
    out += "\"}}";
    return out;
}

} // namespace ostrel

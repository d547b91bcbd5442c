#pragma once

// Documents for the reader tests: written documents and text edits of them.

#include "state/Base64.h"
#include "state/PatchWriter.h"
#include "state/Sha256.h"

#include "TestPatches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace reader_test
{

// The document with the first occurrence of `from` replaced; a test failure when absent.
inline std::string edited(std::string document, std::string_view from, std::string_view to)
{
    const std::size_t at = document.find(from);
    if (at == std::string::npos)
    {
        ADD_FAILURE() << "edit target not found: " << from;
        return document;
    }
    return document.replace(at, from.size(), to);
}

inline std::string hexText(const ostrel::Sha256Digest& digest)
{
    std::string out;
    for (const auto byte : digest)
    {
        out += "0123456789abcdef"[byte >> 4];
        out += "0123456789abcdef"[byte & 15];
    }
    return out;
}

// Text between `before` and the next `after`.
inline std::string between(const std::string& document, std::string_view before, std::string_view after)
{
    const std::size_t start = document.find(before);
    if (start == std::string::npos)
        return {};
    const std::size_t value = start + before.size();
    return document.substr(value, document.find(after, value) - value);
}

// The document with its residual hash and asset replaced (hash of the bytes unless given).
inline std::string withAsset(const std::string& document, const std::vector<std::uint8_t>& flac,
                             std::string hash = {})
{
    if (hash.empty())
        hash = hexText(ostrel::sha256(flac));
    std::string asset;
    ostrel::base64Encode(flac, asset);
    std::string out = edited(document, between(document, "\"contentHash\":\"", "\""), hash);
    return edited(out, "\"asset\":\"" + between(out, "\"asset\":\"", "\"") + "\"",
                  "\"asset\":\"" + asset + "\"");
}

inline std::vector<std::uint8_t> assetBytes(const std::string& document)
{
    std::vector<std::uint8_t> bytes;
    ostrel::base64Decode(between(document, "\"asset\":\"", "\""), bytes);
    return bytes;
}

// The default patch with a short residual.
inline std::unique_ptr<ostrel::PatchState> sourcePatch(std::uint32_t samples = 64, std::uint32_t rate = 48000)
{
    auto patch = test_patches::defaultPatch();
    patch->residual.sampleCount = samples;
    patch->residual.sampleRate = rate;
    for (std::size_t i = 0; i < samples; ++i)
        patch->residual.samples[i] = static_cast<float>(std::sin(0.3 * static_cast<double>(i)));
    return patch;
}

// A schema-1 or schema-2 document made from a schema-3 one: no soundEngine object, and for
// schema 1 the residual as a plain sample array.
inline std::string legacyDocument(const std::string& current, int schema, const std::string& samples = "")
{
    std::string out = edited(current, "\"schemaVersion\":3", "\"schemaVersion\":" + std::to_string(schema));
    out = edited(out, "\"soundEngine\":{" + between(out, "\"soundEngine\":{", "}") + "},", "");
    if (schema == 1)
    {
        const std::string residualTail =
            ",\"codec\":\"flac\",\"asset\":\"" + between(out, "\"asset\":\"", "\"") + "\"";
        out = edited(out, residualTail, ",\"samples\":[" + samples + "]");
    }
    return out;
}

} // namespace reader_test

// libFuzzer target: host state as the plug-in wrappers receive it. The first byte chooses the
// format (even: a VST3 component state, odd: LV2 state text); the rest is the host's bytes.
// They are taken apart as the patched wrappers do and what reaches the processor is read as
// the processor does. Properties: a private-data trailer is split off only when it lies
// wholly inside the bytes; decoded LV2 bytes never outnumber what their characters carry, and
// encoding them again in the wrappers' format decodes to the same bytes.
#include "plugin/wrapper/HostStateFraming.h"
#include "state/PatchReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace
{

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void readAsTheProcessor(const char* data, std::size_t size)
{
    ostrel::PatchState patch;
    ostrel::restoreSavedState(std::string_view(data, size), patch);
}

// The wrappers' base64: its own alphabet, 6 bits a character taken from each byte's lowest bit.
std::string encodeLv2StateText(const std::vector<char>& bytes)
{
    static constexpr char kAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    std::string text = std::to_string(bytes.size()) + '.';
    const std::size_t digits = (bytes.size() * 8 + 5) / 6;
    for (std::size_t i = 0; i < digits; ++i)
    {
        unsigned value = 0;
        for (unsigned bit = 0; bit < 6; ++bit)
        {
            const std::size_t at = i * 6 + bit;
            if (at / 8 < bytes.size() && (static_cast<unsigned char>(bytes[at / 8]) >> (at % 8) & 1u) != 0)
                value |= 1u << bit;
        }
        text += kAlphabet[value];
    }
    return text;
}

void fuzzVst3(const char* data, std::size_t size)
{
    const auto split = gravlox::wrapper::splitVst3ComponentState(data, size);
    if (split.hasPrivateData)
    {
        check(split.processorSize + split.privateSize + 31 == size);
        check(split.privateOffset == split.processorSize + 8);
        check(std::memcmp(data + size - 15, "JUCEPrivateData", 15) == 0);
        gravlox::wrapper::privateDataBypass(data + split.privateOffset, split.privateSize);
    }
    else
        check(split.processorSize == size);
    readAsTheProcessor(data, split.processorSize);
}

void fuzzLv2(const char* text, std::size_t length)
{
    const auto bytes = gravlox::wrapper::decodeLv2StateText(text, length);
    if (!bytes)
    {
        readAsTheProcessor(text, length);
        return;
    }
    check(bytes->size() <= length / 4 * 3 + 3);
    const std::string again = encodeLv2StateText(*bytes);
    const auto redecoded = gravlox::wrapper::decodeLv2StateText(again.data(), again.size());
    check(redecoded.has_value() && *redecoded == *bytes);
    readAsTheProcessor(bytes->data(), bytes->size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto* bytes = reinterpret_cast<const char*>(data + 1);
    if ((data[0] & 1) == 0)
        fuzzVst3(bytes, size - 1);
    else
        fuzzLv2(bytes, size - 1);
    return 0;
}

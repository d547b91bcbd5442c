// Damaged project state as a host hands it to the built VST3 and LV2 binaries, at the level
// the framework's wrappers read it: the VST3 private-data trailer with sizes the bytes cannot
// back, and LV2 state text whose byte count is negative, huge, missing or larger than its
// data. Nothing crashes or throws; bytes the wrapper cannot take apart are kept as they are,
// muted, and come back from every save and from a reload of that save.
#include "support/HostSession.h"
#include "support/RandomBytes.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace
{

using gravlox::test::randomBytes;
using hosted::Format;
using hosted::HostSession;

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kAllBits = ~std::uint64_t{0};
const std::string kZeros(8, '\0');
const std::string kEmpty;

std::string littleEndian64(std::uint64_t value)
{
    std::string bytes;
    for (int i = 0; i < 8; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

// A VST3 component state's trailer after some body: `filler`, then a private-data size and the
// framework's marker. The size's 8 bytes are `sizeText` when given; otherwise the size is
// `size`, or the whole state's length plus `sizeFromLength` when that is given. `splits`: the
// size fits the bytes present, so the wrapper takes the trailer off.
struct Vst3Trailer
{
    const char* name;
    std::string filler;
    const char* sizeText;
    std::uint64_t size;
    std::optional<std::int64_t> sizeFromLength;
    bool splits;
};

std::string componentState(const std::string& body, const Vst3Trailer& t)
{
    const std::string marker = hosted::vst3::kPrivateDataMarker;
    const std::string front = body + t.filler;
    if (t.sizeText != nullptr)
        return front + t.sizeText + marker;
    const auto length = static_cast<std::int64_t>(front.size() + 8 + marker.size());
    const auto size = t.sizeFromLength ? static_cast<std::uint64_t>(length + *t.sizeFromLength) : t.size;
    return front + littleEndian64(size) + marker;
}

const Vst3Trailer kVst3Trailers[] = {
    {"SizeFromText", "", "AAAAAAAA", 0, std::nullopt, false},
    {"SizeTopBit", kZeros, nullptr, kTopBit, std::nullopt, false},
    {"SizeAllBits", kZeros, nullptr, kAllBits, std::nullopt, false},
    {"SizeZero", kZeros, nullptr, 0, std::nullopt, true},
    {"SizeOne", kZeros + "\x01", nullptr, 1, std::nullopt, true},
    {"SizeOfTheWholeState", kZeros, nullptr, 0, 0, false},
    {"SizeOneBeyondTheWholeState", kZeros, nullptr, 0, 1, false},
    // fits the size and the marker but leaves no room for the zeros before the private data
    {"SizeReachingTheStart", kZeros, nullptr, 0, -23, false},
};

// LV2 state text and the bytes the plug-in holds from it.
struct Lv2Case
{
    const char* name;
    const char* text;
    const char* held; // nullptr: the text itself
};

const Lv2Case kLv2Cases[] = {
    {"CountMinusOne", "-1.AAAA", nullptr},
    {"CountIntMin", "-2147483648.AAAA", nullptr},
    {"CountOfTwentyDigits", "99999999999999999999.AAAA", nullptr},
    {"CountIntMaxOverFourDigits", "2147483647.AAAA", nullptr},
    {"CountLargerThanTheData", "4.AAAAA", nullptr},
    {"CountNotANumber", "1x.AAAA", nullptr},
    {"NoCount", "AAAA", nullptr},
    {"EmptyText", "", nullptr},
    {"CountZero", "0.", ""},
    {"CountZeroWithData", "0.AAAA", ""},
};

// The state text put into the plug-in's current LV2 host state as it is.
juce::MemoryBlock lv2HostStateWithText(const std::string& text, juce::AudioPluginInstance& plugin)
{
    const auto current = HostSession::save(plugin);
    std::string document = hosted::bytesOf(current);
    const auto [first, last] = hosted::lv2::stateText(document);
    document.replace(first, last - first, text);
    return {document.data(), document.size()};
}

class HostDamagedState : public testing::Test, protected HostSession
{
  protected:
    explicit HostDamagedState(Format formatToHost) : HostSession(formatToHost) {}

    // After a refused restore: silent, every save gives back `held`, and so does a fresh
    // instance reopened from that save.
    void expectHeldAndMuted(juce::AudioPluginInstance& plugin, const std::string& held)
    {
        EXPECT_EQ(peakOf(render(plugin, 8)), 0.0f);
        const auto saved = save(plugin);
        EXPECT_TRUE(pluginBytes(saved) == held);
        EXPECT_TRUE(pluginBytes(save(plugin)) == held);

        auto& reopened = load();
        EXPECT_NO_THROW(restore(reopened, saved));
        EXPECT_TRUE(pluginBytes(save(reopened)) == held);
        EXPECT_EQ(peakOf(render(reopened, 8)), 0.0f);
    }
};

class HostDamagedVst3State : public HostDamagedState
{
  protected:
    HostDamagedVst3State() : HostDamagedState(Format::vst3) {}
};

class HostDamagedLv2State : public HostDamagedState
{
  protected:
    HostDamagedLv2State() : HostDamagedState(Format::lv2) {}
};

// Each trailer after three bodies: nothing (the smallest is the 23 bytes
// "AAAAAAAAJUCEPrivateData"), bytes the processor cannot read, and the plug-in's own document.
// The document loads either way (the processor's reader takes a document in front of other
// bytes); the other bodies show what reached the processor.
TEST_F(HostDamagedVst3State, PrivateDataSizesTheBytesCannotBack)
{
    auto& donor = load();
    const std::string document = pluginBytes(save(donor));
    ASSERT_FALSE(document.empty());
    const std::string unreadable = randomBytes(300, 23);

    for (const auto& t : kVst3Trailers)
        for (const auto* body : {&kEmpty, &unreadable, &document})
        {
            SCOPED_TRACE(std::string(t.name) + (body == &document ? " after the document" : ""));
            auto& plugin = load();
            const std::string bytes = componentState(*body, t);
            EXPECT_NO_THROW(restore(plugin, hostStateWith(bytes, plugin)));
            if (body == &document)
            {
                EXPECT_GT(peakOf(render(plugin, 8)), 0.01f);
                EXPECT_EQ(pluginBytes(save(plugin)), document);
            }
            else
                expectHeldAndMuted(plugin, t.splits ? *body : bytes);
        }
}

// The wrapper's own bypass travels in its private data; it comes back through a reload.
TEST_F(HostDamagedVst3State, TheWrappersBypassComesBackFromItsPrivateData)
{
    for (const float bypass : {1.0f, 0.0f})
    {
        auto& plugin = load();
        auto* parameter = plugin.getBypassParameter();
        ASSERT_NE(parameter, nullptr);
        parameter->setValueNotifyingHost(bypass);
        const auto saved = save(plugin);

        auto& reopened = load();
        reopened.getBypassParameter()->setValueNotifyingHost(1.0f - bypass);
        restore(reopened, saved);
        EXPECT_EQ(reopened.getBypassParameter()->getValue(), bypass);
        EXPECT_EQ(save(reopened), saved);
    }
}

TEST_F(HostDamagedLv2State, StateTextWhoseCountTheDataCannotBack)
{
    for (const auto& c : kLv2Cases)
    {
        SCOPED_TRACE(c.name);
        auto& plugin = load();
        EXPECT_NO_THROW(restore(plugin, lv2HostStateWithText(c.text, plugin)));
        expectHeldAndMuted(plugin, c.held != nullptr ? c.held : c.text);
    }
}

} // namespace

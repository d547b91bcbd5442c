// The wrappers' framing of the host state, taken apart by our code, against the framework's
// own writers and readers: everything the framework writes reads back exactly as the
// framework reads it, and sizes or counts the bytes cannot back are refused.
#include "plugin/wrapper/HostStateFraming.h"
#include "support/RandomBytes.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

using gravlox::test::randomBytes;
using gravlox::wrapper::decodeLv2StateText;
using gravlox::wrapper::encodeLv2StateText;
using gravlox::wrapper::privateDataBypass;
using gravlox::wrapper::splitVst3ComponentState;

std::string bytesOf(const juce::MemoryBlock& block)
{
    // Builds the string from pointer and size rather than as a C string, so zero bytes inside a
    // block are kept.
    return {static_cast<const char*>(block.getData()), block.getSize()};
}

// Turns the decoder's byte container into a string so it compares directly with the expected
// bytes; a refused text becomes nullopt, which never equals an engaged value.
std::optional<std::string> decoded(const std::string& text)
{
    const auto bytes = decodeLv2StateText(text.data(), text.size());
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

TEST(Lv2StateText, EveryLengthTheFrameworkWritesDecodesToTheSameBytes)
{
    // Lengths 0 to 79 cover every remainder of the length modulo three, so each padding form of
    // the framework's text is met; the seed changes with the length so no two lengths share a byte
    // pattern.
    for (std::uint32_t size = 0; size < 80; ++size)
    {
        const std::string bytes = randomBytes(size, size + 1);
        const juce::MemoryBlock block(bytes.data(), bytes.size());
        const std::string text = block.toBase64Encoding().toStdString();
        EXPECT_EQ(decoded(text), bytes) << text;
    }
}

// The build writes factory presets with our encoder: the text must be the framework's own.
TEST(Lv2StateText, OurEncodingIsTheFrameworksForEveryLength)
{
    // Uses a different seed offset from the decoding test, so the two tests do not exercise the
    // same byte patterns.
    for (std::uint32_t size = 0; size < 80; ++size)
    {
        const std::string bytes = randomBytes(size, size + 7);
        const juce::MemoryBlock block(bytes.data(), bytes.size());
        EXPECT_EQ(encodeLv2StateText(bytes.data(), bytes.size()), block.toBase64Encoding().toStdString()) << size;
    }
}

TEST(Lv2StateText, SkipsWhatTheFrameworkSkipsAndIgnoresDigitsPastTheCount)
{
    // Ten bytes give a count and enough digits after the dot to damage the text inside them.
    const std::string bytes = randomBytes(10, 5);
    const std::string text = juce::MemoryBlock(bytes.data(), bytes.size()).toBase64Encoding().toStdString();
    const auto dot = text.find('.');
    // The first damaged text inserts whitespace and a tilde two digits after the dot. The second
    // appends characters after the last digit the count needs. Each must decode to what the
    // framework's own reader yields and to the original ten bytes.
    for (const std::string& damaged : {text.substr(0, dot + 3) + " \n\t~" + text.substr(dot + 3), text + "zz+.,"})
    {
        juce::MemoryBlock reference;
        reference.fromBase64Encoding(damaged);
        EXPECT_EQ(decoded(damaged), bytesOf(reference)) << damaged;
        EXPECT_EQ(decoded(damaged), bytes) << damaged;
    }
}

TEST(Lv2StateText, CountsTheDigitsCannotBackAreRefused)
{
    struct Case
    {
        const char* text;
        bool decodes;
    };
    // The digits must carry at least count times 8 bits, at 6 bits a digit: four digits give 24
    // bits and back 3 bytes; five give 30, still only 3 bytes, so a count of 4 is refused; six
    // give 36 and back 4. Signs, a leading space, trailing letters, a missing count or dot, and
    // counts at or beyond the int range are all refused.
    const Case cases[] = {
        {"0.", true},
        {"0.AAAA", true},
        {"3.AAAA", true},  // four digits carry 24 bits
        {"4.AAAAA", false}, // five carry 30: three bytes
        {"4.AAAAAA", true},
        {"-1.AAAA", false},
        {"+1.AAAA", false},
        {"-2147483648.AAAA", false},
        {"2147483647.AAAA", false},
        {"2147483648.", false},
        {"99999999999999999999.AAAA", false},
        {"1x.AAAA", false},
        {" 1.AAAA", false},
        {".AAAA", false},
        {"AAAA", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decoded(c.text).has_value(), c.decodes) << c.text;
}

// A component state as the framework's VST3 wrapper writes it.
std::string frameworkComponentState(const std::string& processorBytes, const juce::ValueTree& privateData)
{
    // Lays out what the framework writes: the processor bytes, an 8-byte zero field, the private
    // tree if valid, an 8-byte size of that tree, then the marker text.
    juce::MemoryOutputStream out;
    out.write(processorBytes.data(), processorBytes.size());
    out.writeInt64(0);
    if (privateData.isValid())
        privateData.writeToStream(out);
    // Whatever was written after the processor bytes and the zero field is the tree: with 19
    // processor bytes and a 40-byte tree, 67 − 19 − 8 = 40. An invalid tree writes nothing and
    // gives a size of zero.
    const auto privateSize = static_cast<juce::int64>(out.getDataSize() - processorBytes.size() - 8);
    out.writeInt64(privateSize);
    out << "JUCEPrivateData";
    return bytesOf(out.getMemoryBlock());
}

// Builds a tree of the framework's private-data type with the given properties, plus `children`
// child trees each holding its index, so the reader must step over children too.
juce::ValueTree privateTree(std::initializer_list<std::pair<const char*, juce::var>> properties,
                            int children = 0)
{
    juce::ValueTree tree("JUCEPrivateData");
    for (const auto& [name, value] : properties)
        tree.setProperty(name, value, nullptr);
    for (int i = 0; i < children; ++i)
        tree.appendChild(juce::ValueTree("Child").setProperty("x", i, nullptr), nullptr);
    return tree;
}

TEST(Vst3ComponentState, SplitsWhatTheFrameworkWritesAndReadsItsBypassAsTheFrameworkDoes)
{
    juce::MemoryBlock binary(7, true);
    // Covers no tree at all, Bypass as a bool, an int and an int64, Bypass after values of other
    // types including a list and a 7-byte blob, Bypass alongside children, and a tree without
    // Bypass, which must read as not bypassed.
    const juce::ValueTree trees[] = {
        {},
        privateTree({{"Bypass", true}}),
        privateTree({{"Bypass", false}}),
        privateTree({{"Bypass", 1}}),
        privateTree({{"Bypass", juce::int64{0}}}),
        privateTree({{"Other", "text"}, {"List", juce::Array<juce::var>{1, "two", 3.0}}, {"Blob", binary},
                     {"Bypass", true}}),
        privateTree({{"Bypass", true}}, 3),
        privateTree({{"Other", 2.5}}),
    };
    const std::string processorBytes = "{\"schemaVersion\":3}";
    for (const auto& tree : trees)
    {
        const std::string state = frameworkComponentState(processorBytes, tree);
        SCOPED_TRACE(tree.toXmlString().toStdString());
        const auto split = splitVst3ComponentState(state.data(), state.size());
        ASSERT_TRUE(split.hasPrivateData);
        EXPECT_EQ(split.processorSize, processorBytes.size());
        EXPECT_EQ(split.privateOffset, processorBytes.size() + 8);
        // The 31 bytes outside the private data are the two 8-byte fields and the 15 marker
        // characters; the marker is written without a terminating zero.
        EXPECT_EQ(split.privateSize, state.size() - processorBytes.size() - 31);

        const auto* privateData = state.data() + split.privateOffset;
        const auto reference = juce::ValueTree::readFromData(privateData, split.privateSize);
        // The reference reads the tree with the framework's reader and takes Bypass as a bool,
        // defaulting to false when the property is absent.
        EXPECT_EQ(privateDataBypass(privateData, split.privateSize),
                  static_cast<bool>(reference.getProperty("Bypass", false)));
    }
}

TEST(Vst3ComponentState, WithoutAFittingTrailerEveryByteIsTheProcessors)
{
    const std::string marker = "JUCEPrivateData";
    struct Case
    {
        const char* name;
        std::string state;
    };
    // Each case lacks a trailer that fits: no marker, too few bytes for both 8-byte fields ahead
    // of the marker, a size field claiming one byte more than lies between the fields, or a marker
    // missing its first character.
    const Case cases[] = {
        {"no marker", "{\"schemaVersion\":3}" + std::string(8, '\0')},
        {"marker alone", marker},
        {"size from text", "AAAAAAAA" + marker},
        {"size one over", std::string(8, '\0') + std::string("\x01\0\0\0\0\0\0\0", 8) + marker},
        {"marker cut short", std::string(16, '\0') + marker.substr(1)},
    };
    for (const auto& c : cases)
    {
        const auto split = splitVst3ComponentState(c.state.data(), c.state.size());
        EXPECT_FALSE(split.hasPrivateData) << c.name;
        EXPECT_EQ(split.processorSize, c.state.size()) << c.name;
    }
    // The smallest trailer that fits: no processor bytes, no private data.
    const std::string bare = std::string(16, '\0') + marker;
    // 16 zero bytes and the marker are the 31 bytes of a trailer with nothing in it, which still
    // counts as present private data.
    const auto split = splitVst3ComponentState(bare.data(), bare.size());
    EXPECT_TRUE(split.hasPrivateData);
    EXPECT_EQ(split.processorSize, 0u);
    EXPECT_EQ(split.privateSize, 0u);
}

// Counts far beyond the bytes present, which make the framework's own tree reader loop for
// billions of entries or reserve gigabytes, are read within the bytes.
TEST(Vst3ComponentState, PrivateDataCountsBeyondTheBytesAreNotTrusted)
{
    // The tree's type name is followed by its terminating zero, as the framework's tree reader
    // expects.
    const std::string type = std::string("JUCEPrivateData") + '\0';
    const std::string hugeCount = "\x04\xff\xff\xff\x7f";
    const std::string none(1, '\0');
    struct Case
    {
        std::string bytes;
        bool bypass;
    };
    // Each case puts the oversized count at a different read position, named by its trailing
    // comment; only the case whose Bypass value needs no further bytes reads as bypassed.
    const Case cases[] = {
        {type + hugeCount, false},                                           // properties
        {type + "\x01\x01" + "Other" + none + hugeCount + "\x08", false},     // a value's size
        {type + "\x01\x01" + "Bypass" + none + hugeCount + "\x02", true},     // a flag needs no bytes
        {type + "\x01\x01" + "Bypass" + none + hugeCount + "\x01\x01", false}, // an int cut short
        {type + none + hugeCount, false},                                    // children
        {type + "\x84\xff\xff\xff\x7f", false},                                // a negative count
    };
    // On failure the case's bytes are printed in hex, since they are not printable text.
    for (const auto& c : cases)
        EXPECT_EQ(privateDataBypass(c.bytes.data(), c.bytes.size()), c.bypass)
            << juce::String::toHexString(c.bytes.data(), static_cast<int>(c.bytes.size()));
}

} // namespace

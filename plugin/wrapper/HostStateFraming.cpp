/*
 * Reads and writes the byte layouts the plug-in framework uses around saved state, without calling
 * the framework. splitVst3ComponentState finds the trailer holding private data at the end of a
 * VST3 component state. privateDataBypass reads the Bypass flag from that private data with the
 * bounded StreamReader. decodeLv2StateText and encodeLv2StateText convert between bytes and the
 * "<byte count>.<digits>" text kept as LV2 state, six bits per character, low bits first.
 */
#include "plugin/wrapper/HostStateFraming.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace gravlox::wrapper
{

namespace
{

constexpr std::string_view kPrivateDataMarker = "JUCEPrivateData";
// The trailer is laid out as [processor data][8-byte field][private data][private size, 8 bytes
// little-endian][marker]. Its overhead beyond the two data parts is therefore 8 + 8 + 15 = 31
// bytes.
constexpr std::size_t kSizeField = 8;
// The zeros before the private data, the size after it and the marker.
constexpr std::size_t kTrailerOverhead = kSizeField + kSizeField + kPrivateDataMarker.size();

// Byte 0 ends up in the lowest bits, because the loop shifts in byte 7 first.
std::uint64_t readLittleEndian64(const unsigned char* bytes) noexcept
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// A bounded reader of the framework's stream encoding: strings end at a zero byte, counts are
// "compressed ints" (a length byte, its top bit the sign, then up to 4 little-endian bytes).
class StreamReader
{
  public:
    StreamReader(const unsigned char* bytes, std::size_t size) noexcept : data(bytes), end(bytes + size) {}

    bool exhausted() const noexcept { return data == end; }
    std::size_t remaining() const noexcept { return static_cast<std::size_t>(end - data); }

    // Past the end it returns 0 without advancing, so a truncated stream reads as zero bytes
    // rather than out of bounds.
    int readByte() noexcept { return data < end ? *data++ : 0; }

    // Stops at a zero byte or at the end. The zero is consumed but not returned, and a string with
    // no zero takes the rest of the data.
    std::string_view readString() noexcept
    {
        const auto* start = data;
        while (data < end && *data != 0)
            ++data;
        const std::string_view text(reinterpret_cast<const char*>(start), static_cast<std::size_t>(data - start));
        if (data < end)
            ++data;
        return text;
    }

    // Example: bytes 0x82 0x10 0x01 give length 2 with the sign bit set, so the result is -0x0110
    // = -272. A length of 0 or above 4 returns 0 after consuming only the length byte, and too few
    // bytes leave the reader exhausted.
    std::int64_t readCompressedInt() noexcept
    {
        const int lengthByte = readByte();
        const int length = lengthByte & 0x7f;
        if (length == 0 || length > 4)
            return 0;
        if (remaining() < static_cast<std::size_t>(length))
        {
            data = end;
            return 0;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < length; ++i)
            value |= static_cast<std::uint32_t>(*data++) << (8 * i);
        // A 4-byte value with its top bit set turns negative through the int32 cast.
        const auto magnitude = static_cast<std::int64_t>(static_cast<std::int32_t>(value));
        return (lengthByte & 0x80) != 0 ? -magnitude : magnitude;
    }

    // The count is clamped so the reader never moves past the end.
    void skip(std::size_t count) noexcept { data += count < remaining() ? count : remaining(); }

  private:
    const unsigned char* data;
    const unsigned char* end;
};

// The framework's value markers for the kinds a flag can be stored as.
constexpr int kIntMarker = 1;
constexpr int kTrueMarker = 2;
constexpr int kFalseMarker = 3;
constexpr int kInt64Marker = 6;

// The framework's base64 decoding table, for the characters '+' (43) to 'z' (122).
constexpr char kBase64FirstCharacter = 43;
constexpr unsigned char kBase64Values[80] = {
    63, 0,  0,  0,  0,  53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 0,  0,  0,  0,  0,
    0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
    19, 20, 21, 22, 23, 24, 25, 26, 0,  0,  0,  0,  0,  0,  27, 28, 29, 30, 31, 32,
    33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52};

// Only the bounds are checked: a character counts as a digit when it falls inside the table's
// span.
bool isBase64Digit(char c) noexcept
{
    const int index = static_cast<unsigned char>(c) - kBase64FirstCharacter;
    return index >= 0 && index < static_cast<int>(sizeof kBase64Values);
}

// A byte count of decimal digits only, at most INT_MAX.
std::optional<std::size_t> parseByteCount(std::string_view digits) noexcept
{
    if (digits.empty())
        return std::nullopt;
    std::size_t value = 0;
    for (const char c : digits)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
        // The limit is checked after every digit, so the value never gets near size_t's limit.
        // "007" gives 7, while "" and "1a" give nothing.
        if (value > static_cast<std::size_t>(INT_MAX))
            return std::nullopt;
    }
    return value;
}

} // namespace

Vst3ComponentState splitVst3ComponentState(const void* data, std::size_t size) noexcept
{
    Vst3ComponentState split;
    split.processorSize = size;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Without the marker, with fewer than 31 bytes, or with a private size that does not fit, the
    // whole block is treated as processor data.
    if (bytes == nullptr || size < kTrailerOverhead ||
        std::memcmp(bytes + size - kPrivateDataMarker.size(), kPrivateDataMarker.data(),
                    kPrivateDataMarker.size()) != 0)
        return split;

    const std::uint64_t privateSize = readLittleEndian64(bytes + size - kPrivateDataMarker.size() - kSizeField);
    if (privateSize > size - kTrailerOverhead)
        return split;

    split.privateSize = static_cast<std::size_t>(privateSize);
    // Example: 131 bytes with a private size of 50 give 50 processor bytes and private data from
    // 58 to 108, after the 8-byte field; the size and marker follow.
    split.processorSize = size - kTrailerOverhead - split.privateSize;
    split.privateOffset = split.processorSize + kSizeField;
    split.hasPrivateData = true;
    return split;
}

bool privateDataBypass(const void* data, std::size_t size) noexcept
{
    if (data == nullptr)
        return false;
    StreamReader in(static_cast<const unsigned char*>(data), size);
    // The data must start with a non-empty name string. Then comes a property count, and each
    // property holds a name, a compressed value size and that many bytes, the first of them a type
    // marker.
    if (in.readString().empty())
        return false;

    bool bypass = false;
    // Every property takes at least one byte, so the count is never trusted past the data.
    for (auto properties = in.readCompressedInt(); properties > 0 && !in.exhausted(); --properties)
    {
        const auto name = in.readString();
        if (name.empty())
            continue; // the framework reads no value after an empty name
        const auto valueSize = in.readCompressedInt();
        // A size of 0 or less leaves no marker byte to read. payloadSize below is the size minus
        // the marker.
        if (valueSize <= 0)
            continue;
        const int marker = in.readByte();
        const auto payloadSize = static_cast<std::size_t>(valueSize - 1);
        if (name != "Bypass")
        {
            in.skip(payloadSize);
            continue;
        }
        // A later Bypass property overrides an earlier one. Boolean markers decide the flag
        // directly. An integer counts as true when any payload byte is non-zero, and it is read
        // only when the whole payload is present.
        if (marker == kTrueMarker || marker == kFalseMarker)
            bypass = marker == kTrueMarker;
        else if ((marker == kIntMarker || marker == kInt64Marker) && in.remaining() >= payloadSize)
        {
            bypass = false;
            for (std::size_t i = 0; i < payloadSize; ++i)
                bypass = bypass || in.readByte() != 0;
        }
        else
            in.skip(payloadSize);
    }
    return bypass;
}

std::optional<std::vector<char>> decodeLv2StateText(const char* text, std::size_t length)
{
    if (text == nullptr)
        return std::nullopt;
    const std::string_view all(text, length);
    const auto dot = all.find('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    // The first '.' ends the count, since the count itself is digits only.
    const auto count = parseByteCount(all.substr(0, dot));
    if (!count)
        return std::nullopt;

    const auto payload = all.substr(dot + 1);
    std::size_t digits = 0;
    // Characters outside the digit span, such as line breaks, are ignored both in this count and
    // while decoding. With 6 digits (36 bits), at most 3 + 12 / 8 = 4 bytes can be claimed.
    for (const char c : payload)
        digits += isBase64Digit(c) ? 1 : 0;
    // Each digit carries 6 bits: the count must be backed by the digits present.
    if (*count > digits / 4 * 3 + (digits % 4) * 6 / 8)
        return std::nullopt;

    std::vector<char> bytes;
    bytes.reserve(*count);
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (const char c : payload)
    {
        // Decoding stops once count bytes exist, so extra digits and leftover bits are dropped.
        if (bytes.size() == *count)
            break;
        if (!isBase64Digit(c))
            continue;
        // Each digit's 6 bits go above the bits already held, and a byte is taken from the lowest
        // 8 once at least 8 are held.
        bits |= static_cast<std::uint32_t>(kBase64Values[static_cast<unsigned char>(c) - kBase64FirstCharacter])
                << bitCount;
        bitCount += 6;
        if (bitCount >= 8)
        {
            bytes.push_back(static_cast<char>(bits & 0xff));
            bits >>= 8;
            bitCount -= 8;
        }
    }
    return bytes;
}

std::string encodeLv2StateText(const void* data, std::size_t size)
{
    static constexpr char kAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The byte count comes first, in decimal, which is what decodeLv2StateText reads before the
    // '.'.
    std::string text = std::to_string(size) + ".";
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (std::size_t i = 0; i < size; ++i)
    {
        bits |= static_cast<std::uint32_t>(bytes[i]) << bitCount;
        bitCount += 8;
        // Bits leave low first in 6-bit groups. One byte 0x41 gives "1.AA": first its low six bits
        // (1), then the remaining two (1).
        while (bitCount >= 6)
        {
            text.push_back(kAlphabet[bits & 63]);
            bits >>= 6;
            bitCount -= 6;
        }
    }
    // Leftover bits, fewer than 6, go out as one more digit padded with zeros above. So n bytes
    // take (8n + 5) / 6 digits.
    if (bitCount > 0)
        text.push_back(kAlphabet[bits & 63]);
    return text;
}

} // namespace gravlox::wrapper

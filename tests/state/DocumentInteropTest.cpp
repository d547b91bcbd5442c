/*
 * Writes 24 patch documents, passes all of them to a single python3 run that parses each one with
 * the standard json module, and compares the summary lines it prints with lines built on the C++
 * side. The first document is the default patch. The second has a name holding every escape,
 * control bytes and non-ASCII UTF-8. The rest are random. The test is skipped when python3 is
 * missing.
 */
#include "state/PatchWriter.h"

#include "ExternalTools.h"
#include "TestPatches.h"

#include "support/MissingTool.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ostrel;
using namespace external_tools;

namespace
{

// Gives the same text as Python's bytes.hex(): two lowercase digits per byte, high nibble first.
std::string hexOf(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes)
    {
        out += "0123456789abcdef"[static_cast<unsigned char>(c) >> 4];
        out += "0123456789abcdef"[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

// Drops what the writer drops from a name: control bytes other than tab, line feed and return.
std::string savedName(std::string_view name)
{
    // With the test name below, \x01 and \x1F are dropped, while \x7F, tab, line feed and return
    // stay, because 0x7F is above 0x20.
    std::string out;
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r')
            out += c;
    return out;
}

// Prints one space-separated line per file, in argument order, with the same fields in the same
// order as the loop below builds them.
constexpr const char* kSummaryScript = R"(
import json, sys
for path in sys.argv[1:]:
    with open(path, 'rb') as f:
        d = json.loads(f.read().decode('utf-8'))
    print(d['name'].encode('utf-8').hex(), d['soundEngine']['id'], d['randomSeed'], len(d['parameters']),
          len(d['pitchCurve']), len(d['pattern']['steps']), d['residual']['contentHash'],
          len(d['residual']['asset']))
)";

} // namespace

// Every document we write is valid JSON to a standard parser, which reads the same strings back.
TEST(DocumentInterop, StandardJsonParserReadsEveryDocument)
{
    const std::string python = findTool("python3");
    if (python.empty())
        GRAVLOX_MISSING_TOOL("python3 is not installed (Debian package 'python3')");

    TempDir dir;
    const std::string script = dir.file("summary.py");
    writeFile(script, kSummaryScript, std::string_view(kSummaryScript).size());

    test_patches::RandomPatchMaker maker(2024);
    auto patch = test_patches::defaultPatch();
    std::string command = python + " " + quoted(script);
    std::string expected;
    for (int i = 0; i < 24; ++i)
    {
        if (i > 0)
            maker.fill(*patch, i % 4 == 0 ? 65536 : -1);
        if (i == 1)
            patch->name = std::string("all \"escapes\" \\ \t\n\r / \x01\x1F\x7F caf\xC3\xA9");
        const std::string document = serializeState(*patch);
        const std::string path = dir.file("doc" + std::to_string(i) + ".json");
        writeFile(path, document.data(), document.size());
        command += ' ';
        command += quoted(path);

        // 15 and 9 are the lengths of the key texts searched for, so each position lands on the
        // first character of its value.
        const std::size_t hashAt = document.find("\"contentHash\":\"") + 15;
        const std::size_t assetAt = document.find("\"asset\":\"") + 9;
        std::ostringstream line;
        line << hexOf(savedName(patch->name)) << ' ' << patch->soundEngineId << ' ' << patch->randomSeed
             << " 52 " << int{patch->pitchCurve.count} << " 64 " << document.substr(hashAt, 64) << ' '
             << document.size() - assetAt - 3 << '\n';
        expected += line.str();
    }
    const auto result = run(command);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, expected);
}

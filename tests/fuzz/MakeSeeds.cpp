// Writes seed inputs for the fuzz targets: documents and FLAC streams as this program's
// own writer produces them, plus legacy documents, so fuzzing starts from valid input.
//
// Usage: MakeSeeds <document seed dir> <FLAC seed dir>

#include "state/PatchWriter.h"
#include "state/ResidualFlac.h"

#include "state/TestPatches.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace
{

void writeFile(const std::string& path, const void* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The schema-2 form: no soundEngine object.
std::string asSchemaTwo(std::string document)
{
    document.replace(document.find("\"schemaVersion\":3"), 17, "\"schemaVersion\":2");
    const std::size_t engine = document.find(",\"soundEngine\":{");
    document.erase(engine, document.find('}', engine) + 1 - engine);
    return document;
}

// The schema-1 form: no soundEngine object, residual samples as a plain array.
std::string asSchemaOne(std::string document, const std::string& samples)
{
    document = asSchemaTwo(document);
    document.replace(document.find("\"schemaVersion\":2"), 17, "\"schemaVersion\":1");
    const std::size_t codec = document.find(",\"codec\":");
    document.replace(codec, document.size() - 2 - codec, ",\"samples\":[" + samples + "]");
    return document;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <document seed dir> <FLAC seed dir>\n", argv[0]);
        return 2;
    }
    const std::string documents = argv[1];
    const std::string streams = argv[2];

    test_patches::RandomPatchMaker maker(1);
    auto patch = test_patches::defaultPatch();
    for (int i = 0; i < 12; ++i)
    {
        if (i > 0)
            maker.fill(*patch, i % 3 == 0 ? 0 : maker.integer(1, 200));
        const std::string document = ostrel::serializeState(*patch);
        writeFile(documents + "/document-" + std::to_string(i) + ".json", document.data(), document.size());
        if (i % 4 == 1)
        {
            const std::string two = asSchemaTwo(document);
            writeFile(documents + "/schema2-" + std::to_string(i) + ".json", two.data(), two.size());
            const std::string one = asSchemaOne(document, "0.5,-1,1.25,0");
            writeFile(documents + "/schema1-" + std::to_string(i) + ".json", one.data(), one.size());
        }
    }

    int index = 0;
    for (const std::size_t count : {1u, 2u, 100u, 4096u, 4097u})
    {
        std::vector<float> samples(count);
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = static_cast<float>(std::sin(0.1 * static_cast<double>(i)));
        const auto stream = ostrel::encodeResidualFlac(samples, count == 2 ? 1048575u : 48000u);
        writeFile(streams + "/stream-" + std::to_string(index++) + ".flac", stream.data(), stream.size());
    }
    return 0;
}

// Build step for the LV2 bundle: corrects the generated dsp.ttl in place: scale-point values
// (ScalePointRewrite.h), float literals for parameter ranges, and the plug-in's licence and
// one-line description (DescriptionRewrite.h).
// Usage: gravlox_lv2_description <dsp.ttl> <plug-in URI> <licence URI> <short description>
#include "plugin/lv2/DescriptionRewrite.h"
#include "plugin/lv2/ScalePointRewrite.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: gravlox_lv2_description <dsp.ttl> <plug-in URI> <licence URI> <short description>\n";
        return 2;
    }

    std::string original;
    {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in)
        {
            std::cerr << "cannot read " << argv[1] << "\n";
            return 1;
        }
        original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    auto rewritten = gravlox::lv2::rewriteScalePointValues(original);
    rewritten = gravlox::lv2::writeFloatRanges(rewritten);
    rewritten = gravlox::lv2::addLicenseAndShortDescription(rewritten, argv[2], argv[3], argv[4]);
    if (rewritten == original)
        return 0;

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << rewritten;
    out.close();
    if (!out)
    {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}

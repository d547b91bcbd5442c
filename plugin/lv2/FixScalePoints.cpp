// Build step for the LV2 bundle: corrects the scale-point values of the generated dsp.ttl
// in place (see ScalePointRewrite.h). Usage: gravlox_lv2_scale_points <path to dsp.ttl>
#include "plugin/lv2/ScalePointRewrite.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: gravlox_lv2_scale_points <dsp.ttl>\n";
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

    const auto rewritten = gravlox::lv2::rewriteScalePointValues(original);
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

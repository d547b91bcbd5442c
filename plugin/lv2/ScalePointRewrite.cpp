/*
 * Rewrites the description line by line with a counter. A line mentioning lv2:scalePoint starts
 * the counter at 0, and while it runs, each rdf:value line is rewritten with the next number. A
 * line starting in column 0 stops it.
 */
#include "plugin/lv2/ScalePointRewrite.h"

namespace gravlox::lv2
{
namespace
{

constexpr std::string_view kScalePoint = "lv2:scalePoint";
constexpr std::string_view kValue = "rdf:value ";

bool startsSubject(std::string_view line)
{
    return !line.empty() && line.front() != '\t' && line.front() != ' ';
}

} // namespace

std::string rewriteScalePointValues(std::string_view ttl)
{
    std::string out;
    out.reserve(ttl.size());
    int nextIndex = -1; // index of the next scale point of the current parameter; -1 outside a list

    while (!ttl.empty())
    {
        const auto end = ttl.find('\n');
        const auto lineLength = end == std::string_view::npos ? ttl.size() : end + 1;
        const auto line = ttl.substr(0, lineLength);
        ttl.remove_prefix(lineLength);

        // A blank line also counts as a subject here, so it ends the list too.
        if (startsSubject(line))
            nextIndex = -1;
        if (line.find(kScalePoint) != std::string_view::npos)
            nextIndex = 0;

        const auto indent = line.find_first_not_of(" \t");
        if (nextIndex >= 0 && indent != std::string_view::npos && line.substr(indent).starts_with(kValue))
        {
            out.append(line.substr(0, indent));
            out.append(kValue);
            out.append(std::to_string(nextIndex++));
            out.append(" ;");
            if (line.back() == '\n')
                out.push_back('\n');
            continue;
        }
        out.append(line);
    }
    return out;
}

} // namespace gravlox::lv2

/*
 * Rewrites the Turtle text of an LV2 description line by line. Both public functions split the
 * text with entriesOf into entries that start at a subject line. They copy every entry they do not
 * select byte for byte and change only lines of the entries they do select. writeFloatRanges
 * appends ".0" to whole-number range values of atom:Float entries, and
 * addLicenseAndShortDescription inserts two statements into the plug-in's own entry. Because the
 * entries join back into the input text, an input that needs no change comes out identical.
 */
#include "plugin/lv2/DescriptionRewrite.h"

#include <array>
#include <vector>

namespace gravlox::lv2
{
namespace
{

// A subject line starts in column 0; indented lines and blank lines belong to the entry before
// them.
bool startsSubject(std::string_view line)
{
    return !line.empty() && line.front() != '\t' && line.front() != ' ' && line.front() != '\n';
}

// The text split into entries: each starts at a subject line (or at the start of the text).
std::vector<std::string_view> entriesOf(std::string_view ttl)
{
    std::vector<std::string_view> entries;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < ttl.size())
    {
        const auto end = ttl.find('\n', at);
        const auto next = end == std::string_view::npos ? ttl.size() : end + 1;
        // The at > start test keeps the very first line from closing an empty entry. Lines before
        // the first subject stay in the first entry.
        if (at > start && startsSubject(ttl.substr(at, next - at)))
        {
            entries.push_back(ttl.substr(start, at - start));
            start = at;
        }
        at = next;
    }
    // The last entry runs to the end of the text, and an empty text gives one empty entry.
    entries.push_back(ttl.substr(start));
    return entries;
}

// Accepts an optional '-' followed by at least one ASCII digit: "-3" and "12" pass, while "-", ""
// and "1.5" do not.
bool isWholeNumber(std::string_view token)
{
    if (!token.empty() && token.front() == '-')
        token.remove_prefix(1);
    if (token.empty())
        return false;
    for (const char c : token)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// "\tlv2:minimum 0 ;" becomes "\tlv2:minimum 0.0 ;"; any other line is returned as it is.
std::string floatLiteralLine(std::string_view line)
{
    static constexpr std::array<std::string_view, 3> kProperties = {"lv2:minimum ", "lv2:maximum ",
                                                                     "lv2:default "};
    const auto indent = line.find_first_not_of(" \t");
    if (indent == std::string_view::npos)
        return std::string(line);
    for (const auto property : kProperties)
    {
        if (!line.substr(indent).starts_with(property))
            continue;
        const auto valueStart = indent + property.size();
        // The value ends at a space, tab, ';', '.' or newline. "\tlv2:maximum 7 ." becomes
        // "\tlv2:maximum 7.0 .", while "\tlv2:default 12.5 ;" stops at a '.' followed by '5' and
        // is left alone.
        const auto valueEnd = line.find_first_of(" \t;.\n", valueStart);
        // A '.' right after the digits would be a decimal point, not the statement's end.
        if (valueEnd == std::string_view::npos ||
            (line[valueEnd] == '.' && valueEnd + 1 < line.size() && line[valueEnd + 1] >= '0' &&
             line[valueEnd + 1] <= '9'))
            return std::string(line);
        // Only whole numbers get ".0"; a value such as "1e3" or a prefixed name is returned
        // unchanged.
        if (!isWholeNumber(line.substr(valueStart, valueEnd - valueStart)))
            return std::string(line);
        std::string out(line.substr(0, valueEnd));
        out += ".0";
        out += line.substr(valueEnd);
        return out;
    }
    return std::string(line);
}

} // namespace

std::string writeFloatRanges(std::string_view ttl)
{
    std::string out;
    out.reserve(ttl.size() + 1024);
    for (const auto entry : entriesOf(ttl))
    {
        // Entries without an atom:Float range are copied whole.
        if (entry.find("rdfs:range atom:Float") == std::string_view::npos)
        {
            out.append(entry);
            continue;
        }
        // Only the entry's own lines: nested blocks (scale points) are indented twice.
        std::size_t at = 0;
        while (at < entry.size())
        {
            const auto end = entry.find('\n', at);
            const auto next = end == std::string_view::npos ? entry.size() : end + 1;
            const auto line = entry.substr(at, next - at);
            out += line.starts_with("\t\t") ? std::string(line) : floatLiteralLine(line);
            at = next;
        }
    }
    return out;
}

std::string addLicenseAndShortDescription(std::string_view ttl, std::string_view pluginUri,
                                          std::string_view licenseUri, std::string_view shortDescription)
{
    std::string subject = "<";
    subject.append(pluginUri).append(">\n");
    std::string out;
    out.reserve(ttl.size() + 256);
    for (const auto entry : entriesOf(ttl))
    {
        const auto description = entry.find("\tdoap:description ");
        // The entry must start with exactly "<pluginUri>\n". An entry with doap:license anywhere
        // is skipped, so a rerun adds nothing twice, and an entry without a doap:description line
        // is left unchanged.
        if (!entry.starts_with(subject) || entry.find("doap:license") != std::string_view::npos ||
            description == std::string_view::npos)
        {
            out.append(entry);
            continue;
        }
        // The two statements go right after the line holding doap:description, and each ends in "
        // ;" so the entry's statements continue.
        const auto insertAt = entry.find('\n', description) + 1;
        out.append(entry.substr(0, insertAt));
        out.append("\tdoap:shortdesc \"").append(shortDescription).append("\" ;\n");
        out.append("\tdoap:license <").append(licenseUri).append("> ;\n");
        out.append(entry.substr(insertAt));
    }
    return out;
}

} // namespace gravlox::lv2

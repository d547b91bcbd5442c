#pragma once

#include <string>
#include <string_view>

namespace gravlox::lv2
{

// The framework's LV2 description generator declares every parameter's range as atom:Float
// but writes whole numbers (`lv2:minimum 0 ;`), which validators reject. This writes the
// minimum, maximum and default of every atom:Float parameter entry as float literals
// (`lv2:minimum 0.0 ;`) and leaves every other line as it is.
std::string writeFloatRanges(std::string_view ttl);

// The generator writes no licence and no one-line description. This adds `doap:license` and
// `doap:shortdesc` to the entry of the plug-in `pluginUri`, after its doap:description line,
// unless the entry has a licence already.
std::string addLicenseAndShortDescription(std::string_view ttl, std::string_view pluginUri,
                                          std::string_view licenseUri, std::string_view shortDescription);

} // namespace gravlox::lv2

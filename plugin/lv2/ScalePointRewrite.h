#pragma once

#include <string>
#include <string_view>

namespace gravlox::lv2
{

// The framework's LV2 description generator gives a choice parameter the range of its
// choice index (0 .. n - 1), which is also what it exchanges with hosts, but writes each
// scale point's rdf:value as the normalised value i / (n - 1). Hosts that offer the choices
// as a menu then show and set the wrong values.
//
// This rewrites the rdf:value of the i-th scale point of every parameter to i and leaves
// every other line as it is. Running it on its own output changes nothing.
std::string rewriteScalePointValues(std::string_view ttl);

} // namespace gravlox::lv2

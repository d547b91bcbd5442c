/*
 * Declares helpText, the command's full usage text as a string view.
 */
#pragma once

#include <string_view>

namespace ostrel::cli
{

std::string_view helpText();

} // namespace ostrel::cli

// shell_open.h: what the program may hand to the shell. Every target is checked for what its call is for
// (a folder that exists, an https address, a file to show in Explorer), so text from a file or the
// clipboard can never turn into a command line or open something else.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace velmora {

// Filter index (1-based) of the save dialog for a default extension: jpg/jpeg → 2, webp → 3, else 1.
int save_dialog_filter_index(std::string_view default_extension);

// An absolute https address without white space or control characters.
bool is_web_address(std::string_view url);

// Explorer's parameters that select `path` in its folder: /select,"path". Refused for a path that is not
// absolute or holds a double quote or a control character (a quote would end the argument).
Result<std::string> explorer_select_parameters(std::string_view path);

}  // namespace velmora

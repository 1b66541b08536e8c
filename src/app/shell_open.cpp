// shell_open.cpp: checks on shell targets.
#include "app/shell_open.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace velmora {
namespace {

// Judges shell targets by their text alone, without touching the file system, so callers that need
// an existing target test that themselves. Extensions and the address scheme are compared in lower
// case, and addresses and Explorer paths share one control-character test.
std::string lower_ascii(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Bytes from 0x80 up, as in UTF-8 text, pass; taking them as unsigned keeps them from counting as
// below 0x20.
bool has_control(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// C:\... , \\server\share\... (not \\?\ tricks that skip normalisation).
bool is_absolute_windows_path(std::string_view p) {
    const bool drive = p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' &&
                       (p[2] == '\\' || p[2] == '/');
    const bool unc = p.size() >= 3 && p[0] == '\\' && p[1] == '\\' && p[2] != '?' && p[2] != '.';
    return drive || unc;
}

}  // namespace

int save_dialog_filter_index(std::string_view default_extension) {
    const std::string ext = lower_ascii(default_extension);
    if (ext == "jpg" || ext == "jpeg") return 2;
    if (ext == "webp") return 3;
    return 1;
}

bool is_web_address(std::string_view url) {
    if (url.size() <= 8 || lower_ascii(url.substr(0, 8)) != "https://") return false;
    if (has_control(url)) return false;
    return std::none_of(url.begin(), url.end(), [](char c) { return c == ' ' || c == '"'; });
}

Result<std::string> explorer_select_parameters(std::string_view path) {
    if (!is_absolute_windows_path(path)) return fail(fmt::format("not an absolute path: {}", path));
    if (path.find('"') != std::string_view::npos || has_control(path))
        return fail(fmt::format("the path holds a character Explorer cannot take: {}", path));
    // C:\shots\a.png becomes /select,"C:\shots\a.png"; the quotes keep a path with spaces in one
    // piece.
    return fmt::format("/select,\"{}\"", path);
}

}  // namespace velmora

// text_box.cpp: the file-name box's editing rules.
#include "settings/panel/controls/text_box.h"

#include "output/save_paths.h"
#include "render/text.h"

namespace velmora {

// Edits a file-name template as a row of code points with a caret index, so one caret step is one
// code point and not one UTF-8 byte. begin_text_edit decodes the template, typed and pasted
// characters pass the same filter in insert_char_into_text_box, and commit_text_edit encodes and
// trims the result. text_box_view chooses the slice to show, measuring it through text_box_slice.
bool text_box_accepts(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c <= 0x10FFFF;
}

TextEdit begin_text_edit(const QuickSaveConfig& quick_save) {
    TextEdit edit;
    edit.chars = decode_code_points(quick_save_name_template(quick_save));
    edit.caret = edit.chars.size();
    return edit;
}

void insert_char_into_text_box(TextEdit& edit, char32_t c) {
    if (!text_box_accepts(c)) return;
    // Pulls back a caret that lies past the end, since the insert position must stay within the
    // text.
    edit.caret = std::min(edit.caret, edit.chars.size());
    edit.chars.insert(edit.chars.begin() + static_cast<std::ptrdiff_t>(edit.caret), c);
    ++edit.caret;
}

void insert_into_text_box(TextEdit& edit, std::string_view utf8) {
    for (char32_t c : decode_code_points(utf8)) insert_char_into_text_box(edit, c);
}

bool text_box_key(TextEdit& edit, TextBoxKey key) {
    const std::size_t n = edit.chars.size();
    const std::size_t before = edit.caret;
    switch (key) {
        case TextBoxKey::Backspace:
            // Stopping at 0 also keeps caret - 1 from wrapping round, as the index is unsigned.
            if (edit.caret == 0) return false;
            edit.chars.erase(edit.caret - 1, 1);
            --edit.caret;
            return true;
        case TextBoxKey::Delete:
            if (edit.caret >= n) return false;
            // The caret stays where it is, because the following character moves into its place.
            edit.chars.erase(edit.caret, 1);
            return true;
        case TextBoxKey::Left:
            if (edit.caret > 0) --edit.caret;
            break;
        case TextBoxKey::Right:
            if (edit.caret < n) ++edit.caret;
            break;
        case TextBoxKey::Home:
            edit.caret = 0;
            break;
        case TextBoxKey::End:
            edit.caret = n;
            break;
        default:
            return false;
    }
    // A move that leads nowhere, such as Left at 0, reports false.
    return edit.caret != before;
}

namespace {
// Emits one to four UTF-8 bytes depending on the size of the code point. U+00E9 takes the second
// branch: 0xC0 | 3 gives 0xC3 and 0x80 | 0x29 gives 0xA9.
std::string encode(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
std::string trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n\f\v");
    return std::string(s.substr(first, last - first + 1));
}
}  // namespace

std::string text_box_slice(const TextEdit& edit, std::size_t from, std::size_t to) {
    // The end is limited first and the start then limited to it, so the length cannot go below
    // zero.
    to = std::min(to, edit.chars.size());
    from = std::min(from, to);
    return encode(std::u32string_view(edit.chars).substr(from, to - from));
}

bool commit_text_edit(const TextEdit& edit, QuickSaveConfig& quick_save) {
    std::string text = trim(encode(edit.chars));
    std::optional<std::string> next;
    if (!text.empty()) next = std::move(text);
    // An empty box leaves next unset, which equals a name that was not set before, so nothing is
    // reported as changed.
    if (next == quick_save.name) return false;
    quick_save.name = std::move(next);
    return true;
}

TextBoxView text_box_view(const TextEdit& edit, float width, float size) {
    const TextStyle font = ui_font(size);
    const std::size_t caret = std::min(edit.caret, edit.chars.size());
    auto fits = [&](std::size_t from, std::size_t to) {
        return measure_text(text_box_slice(edit, from, to), font).width <= width;
    };
    // The text up to the caret gets shorter as the start moves right, so the first start that fits is
    // found by halving.
    std::size_t lo = 0, hi = caret;
    // The start equal to the caret is never measured; it is the fallback when not even one
    // character fits.
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (fits(mid, caret))
            hi = mid;
        else
            lo = mid + 1;
    }
    // With characters 10 wide and a width of 50, a caret at 8 gives begin 3 and end 8, while a
    // caret at 2 gives begin 0 and lets end grow to 5.
    TextBoxView view{lo, caret};
    while (view.end < edit.chars.size() && fits(view.begin, view.end + 1)) ++view.end;
    return view;
}

}  // namespace velmora

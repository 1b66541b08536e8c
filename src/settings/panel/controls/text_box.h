// text_box.h: the editing rules of the settings window's file-name box: which characters it takes,
// insertion, deletion and caret moves, the commit into the configuration, and the part of a long text
// shown around the caret.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "config/config.h"
#include "settings/settings_state.h"

namespace velmora {

// Control characters (below U+0020, U+007F to U+009F) and surrogate halves never enter the box, whether
// typed or pasted: a line break or tab in a file-name template would reach the file system.
bool text_box_accepts(char32_t c);

// Starts editing the configured name (or the default template), caret at the end.
TextEdit begin_text_edit(const QuickSaveConfig& quick_save);
// Inserts the acceptable characters of a UTF-8 text at the caret, which moves past them.
void insert_into_text_box(TextEdit& edit, std::string_view utf8);
void insert_char_into_text_box(TextEdit& edit, char32_t c);

enum class TextBoxKey : std::uint8_t { Backspace, Delete, Left, Right, Home, End, Commit, Paste, Other };
// Applies an editing key (Commit and Paste are the caller's); true when the caret or text changed.
bool text_box_key(TextEdit& edit, TextBoxKey key);

// The text trimmed; an empty result means "none". Returns true when it changed the configuration.
bool commit_text_edit(const TextEdit& edit, QuickSaveConfig& quick_save);

std::string text_box_slice(const TextEdit& edit, std::size_t from, std::size_t to);

// The visible part while editing: its first index is the smallest whose text up to the caret fits in
// `width`, then characters after the caret are added while the text still fits.
struct TextBoxView {
    std::size_t begin = 0;
    std::size_t end = 0;
};
TextBoxView text_box_view(const TextEdit& edit, float width, float font_size);

}  // namespace velmora

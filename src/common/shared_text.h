// shared_text.h: immutable text shared between copies (annotations, their undo snapshots, watermark
// contents): copying one copies a pointer, and a change builds a new text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace velmora {

using SharedText = std::shared_ptr<const std::string>;
SharedText shared_text(std::string_view text);
// The text, or "" for a null reference.
std::string_view text_of(const SharedText& text);
// The same text, shared or not (null and "" are the same).
inline bool same_text(const SharedText& a, const SharedText& b) { return a == b || text_of(a) == text_of(b); }

}  // namespace velmora

// shared_text.cpp: making and reading shared texts.
#include "common/shared_text.h"

namespace velmora {

SharedText shared_text(std::string_view text) { return std::make_shared<const std::string>(text); }

std::string_view text_of(const SharedText& text) {
    return text ? std::string_view(*text) : std::string_view();
}

}  // namespace velmora

// language_guard.h: keeps the UI language of a test to itself: what was current when the guard was
// made comes back when it goes.
#pragma once

#include "i18n/texts.h"

namespace velmora {

class LanguageGuard {
  public:
    LanguageGuard() : saved_(current_ui_language()) {}
    // Switches to `lang` until the guard goes.
    explicit LanguageGuard(UiLanguage lang) : LanguageGuard() { set_current_ui_language(lang); }
    ~LanguageGuard() { set_current_ui_language(saved_); }
    LanguageGuard(const LanguageGuard&) = delete;
    LanguageGuard& operator=(const LanguageGuard&) = delete;

  private:
    UiLanguage saved_;
};

}  // namespace velmora

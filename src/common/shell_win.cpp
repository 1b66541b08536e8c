// shell_win.cpp: message boxes and FormatMessageW.
#include "common/shell_win.h"

#include <fmt/format.h>

#include "common/utf.h"

namespace velmora {

// Shows message boxes and turns system error codes into text, converting between the program's
// UTF-8 and the wide strings of Win32.
void show_message_box(HWND owner, std::string_view text, UINT icon) {
    const std::wstring w = to_wide(text);
    MessageBoxW(owner, w.c_str(), L"Velmora", MB_OK | icon);
}

std::string system_error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // buffer, hence the cast of &buffer; LocalFree must release it once the text is converted.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (n && buffer) {
        std::wstring_view v(buffer, n);
        while (!v.empty() && (v.back() == L'\n' || v.back() == L'\r' || v.back() == L' '))
            v.remove_suffix(1);
        text = from_wide(v);
    }
    if (buffer) LocalFree(buffer);
    if (text.empty()) text = fmt::format("error {}", code);
    return text;
}

std::string last_error_text() { return system_error_text(GetLastError()); }

}  // namespace velmora

// settings_open_bench_win.cpp: the settings window's opening under Wine, from the call to its first painted
// frame, with DirectWrite text: opens and closes it ten times and prints each figure and the median. Run
// it under Wine: scripts/bench-win does. It writes config.toml of the environment's profile on closing.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/app_win.h"
#include "render/canvas.h"
#include "render/text_dwrite_win.h"
#include "settings/settings_window_win.h"

namespace {

// Closes the window once it is shown, from inside its own loop.
void CALLBACK close_when_shown(HWND, UINT, UINT_PTR id, DWORD) {
    HWND w = FindWindowW(velmora::kSettingsWindowClass, nullptr);
    if (w && IsWindowVisible(w)) {
        KillTimer(nullptr, id);
        PostMessageW(w, WM_CLOSE, 0, 0);
    }
}

}  // namespace

int main() {
    velmora::init_drawing();
    velmora::install_text_engine(&velmora::directwrite_text_engine());
    velmora::AppState app;
    app.hinstance = GetModuleHandleW(nullptr);
    app.config.ui_scale = velmora::UiScaleSetting::Scale100;
    std::vector<double> ms;
    for (int i = 0; i < 10; ++i) {
        SetTimer(nullptr, 0, 20, close_when_shown);
        velmora::open_settings_window(app);
        ms.push_back(velmora::last_settings_open_ms());
        std::printf("settings window open #%d: %.1f ms\n", i + 1, ms.back());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("settings window open, median of %zu: %.1f ms (first frame painted)\n", ms.size(),
                ms[ms.size() / 2]);
    return 0;
}

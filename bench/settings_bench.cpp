// settings_bench.cpp: a full repaint of the settings window's largest pages at scale 2 (layout and
// painting, as every repaint does), with the FreeType stand-in drawing real glyphs.
#include <benchmark/benchmark.h>

#include "i18n/texts.h"
#include "render/canvas.h"
#include "render/text.h"
#include "render/text_freetype_linux.h"
#include "settings/panel/settings_paint.h"
#include "settings/settings_interaction.h"

namespace velmora {
namespace {

// Times a full repaint of one settings page, laying it out and painting it into an off-screen
// canvas on every iteration. The four benchmarks below differ just in the page they pass.
void repaint_page(benchmark::State& bench, SettingsPage page) {
    // Engine and language are set before the first layout, so the height measured there holds for
    // the timed frames too.
    install_text_engine(&freetype_text_engine());
    set_current_ui_language(UiLanguage::En);
    SettingsState state;
    state.scale = 2;
    state.page = page;
    state.palette = &kDarkPalette;
    state.autostart_status = AutostartStatus{};
    const SettingsLayout first = layout_current_page(state);
    // The canvas is made once, as high as the first layout; the state doesn't change afterwards.
    // The 2 repeats state.scale and has to match it.
    Result<Canvas> canvas = Canvas::create(settings_t(720, 2), first.height);
    if (!canvas) {
        bench.SkipWithError("no canvas");
        return;
    }
    for (auto _ : bench) {
        const SettingsLayout layout = layout_current_page(state);
        paint_settings_panel(*canvas, state, layout, nullptr);
        benchmark::DoNotOptimize(canvas->data());
    }
    // The installed engine outlives this function, so it is removed for the benchmarks that run
    // later.
    install_text_engine(nullptr);
}

void BM_SettingsRepaintToolbarScale2(benchmark::State& s) { repaint_page(s, SettingsPage::Toolbar); }
void BM_SettingsRepaintShortcutsScale2(benchmark::State& s) { repaint_page(s, SettingsPage::Shortcuts); }
void BM_SettingsRepaintSaveScale2(benchmark::State& s) { repaint_page(s, SettingsPage::Save); }
void BM_SettingsRepaintGeneralScale2(benchmark::State& s) { repaint_page(s, SettingsPage::General); }
BENCHMARK(BM_SettingsRepaintToolbarScale2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsRepaintShortcutsScale2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsRepaintSaveScale2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsRepaintGeneralScale2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

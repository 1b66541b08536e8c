// Window and control snapping benchmarks over recorded lists (the platform answers from memory, so the
// figures are the decision's own cost, not the system calls'):
//   - the window walk over 200 top-level windows with the pointer over the bottom-most one, either with
//     the other 199 elsewhere on the screen or all stacked under the pointer and ruled out by their
//     attributes (cloaked, minimised, ...);
//   - a pointer move in the overlay (handle_event with the walk, the request decision and no repaint);
//   - the worker's descent over a recorded tree of 16 levels with 25 elements each (400 examined). A real
//     UI Automation walk cannot be measured here: Wine does not register UI Automation.
#include <algorithm>
#include <benchmark/benchmark.h>

#include <vector>

#include "overlay/overlay_handlers.h"
#include "overlay/overlay_state.h"
#include "overlay/snap/control_walk.h"
#include "overlay/snap/window_snap.h"
#include "overlay/snap_fakes.h"
#include "support/quiet_overlay_effects.h"

namespace velmora {
namespace {

using testing::FakeSnapPlatform;
using testing::FakeTree;
using testing::FakeWindow;

FakeSnapPlatform two_hundred_windows(bool stacked) {
    FakeSnapPlatform p;
    for (WindowHandle h = 1; h < 200; ++h) {
        FakeWindow w =
            testing::plain_window(h, stacked ? IRect{0, 0, 1920, 1080} : IRect{1700, 900, 100, 100});
        if (stacked) {
            w.cloaked = h % 3 == 0;
            w.minimised = h % 3 == 1;
            w.click_through = h % 3 == 2;
        }
        p.windows.push_back(w);
    }
    p.windows.push_back(testing::plain_window(200, {100, 100, 1200, 800}));
    return p;
}

void BM_WindowWalk200(benchmark::State& st) {
    FakeSnapPlatform p = two_hundred_windows(st.range(0) != 0);
    std::vector<WindowHandle> scratch;
    for (auto _ : st) {
        auto hit = find_snap_window(p, 0x1, {600, 500}, {0, 0}, 1920, 1080, scratch);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_WindowWalk200)->ArgName("stacked")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

class NoRepaint final : public QuietOverlayEffects {
  public:
    void repaint(IRect) override {}
};

void BM_PointerMoveSnap200(benchmark::State& st) {
    CapturedImage image = CapturedImage::blank(1920, 1080);
    std::fill(image.bgra.bytes().begin(), image.bgra.bytes().end(), std::uint8_t{255});
    OverlayRequest request;
    request.control_snap = false;  // no worker here: the request decision is a few comparisons
    auto built = build_overlay_state(image, request, 1.0f);
    if (!built) {
        st.SkipWithError("no session");
        return;
    }
    OverlayState& state = *built;
    FakeSnapPlatform p = two_hundred_windows(st.range(0) != 0);
    state.snap_platform = &p;
    NoRepaint fx;
    bool flip = false;
    for (auto _ : st) {
        flip = !flip;
        handle_event(state, MouseMoveEvent{{flip ? 601 : 600, 500}, {}, {}}, fx);
    }
    if (state.snap_rect != IRect{100, 100, 1200, 800}) st.SkipWithError("the window was not snapped");
}
BENCHMARK(BM_PointerMoveSnap200)->ArgName("stacked")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ControlWalk400(benchmark::State& st) {
    FakeTree t;
    std::size_t parent = 0;
    for (int level = 0; level < 16; ++level) {
        std::size_t next = 0;
        for (int i = 0; i < 25; ++i) {
            const int inset = level * 10;
            const IRect r =
                i == 24 ? IRect{inset, inset, 1600 - 2 * inset, 1000 - 2 * inset} : IRect{1700, 1000, 10, 10};
            const std::size_t e = t.add(parent, r);
            if (i == 24) next = e;
        }
        parent = next;
    }
    const ControlSnapRequest request{{0, 0, 1920, 1080}, 1, 1, 800, 500};
    for (auto _ : st) {
        ControlWalk w = walk_control_rects(t, request);
        benchmark::DoNotOptimize(w);
    }
}
BENCHMARK(BM_ControlWalk400)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora

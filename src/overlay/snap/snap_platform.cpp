// snap_platform.cpp: the platform of a record that has no window: nothing to snap to.
#include "overlay/snap/snap_platform.h"

namespace velmora {

namespace {

// Keeps no state and answers each query with none, false or an empty string, so code holding a
// platform reference can run without a window system behind it.
class NoSnapPlatform final : public SnapPlatform {
  public:
    void top_level_windows(std::vector<WindowHandle>&) override {}
    std::optional<IRect> window_rect(WindowHandle) override { return std::nullopt; }
    bool visible(WindowHandle) override { return false; }
    bool minimised(WindowHandle) override { return false; }
    bool click_through(WindowHandle) override { return false; }
    bool cloaked(WindowHandle) override { return false; }
    std::string class_name(WindowHandle) override { return {}; }
    std::optional<IRect> frame_bounds(WindowHandle) override { return std::nullopt; }
    std::optional<IPoint> cursor_pos() override { return std::nullopt; }
    // The receiver arrives by value and is destroyed when the call ends, so later sends on its
    // channel return Closed.
    bool start_uia_worker(ControlSnapReceiver, std::shared_ptr<ControlSnapReplySlot>) override {
        return false;
    }
};

}  // namespace

SnapPlatform& no_snap_platform() {
    // Built on the first call and then shared by every caller.
    static NoSnapPlatform platform;
    return platform;
}

}  // namespace velmora

// quiet_overlay_effects.h: overlay effects that do nothing but compose, for tests and benchmarks that
// drive a session for its frames: every verb but repaint is a no-op (results, dialogs and boxes answer
// as if nothing happened), so a subclass only says how it composes.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "output/save_paths.h"
#include "overlay/frame.h"
#include "overlay/frame_pool.h"
#include "overlay/overlay_effects.h"

namespace velmora {

// Presents nowhere: for frames that are only composed.
struct NullPresenter final : FramePresenter {
    void present(const Canvas&, IRect) override {}
};

// A capture of random opaque pixels, so every frame's copies and blends show.
inline CapturedImage noise_capture(int w, int h, unsigned seed) {
    CapturedImage img = CapturedImage::blank(std::uint32_t(w), std::uint32_t(h));
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < img.bgra.size(); i += 4) {
        img.bgra[i] = std::uint8_t(rng());
        img.bgra[i + 1] = std::uint8_t(rng());
        img.bgra[i + 2] = std::uint8_t(rng());
        img.bgra[i + 3] = 255;
    }
    return img;
}

class QuietOverlayEffects : public OverlayEffects {
  public:
    bool set_timer(std::uint32_t, std::uint32_t) override { return true; }
    void kill_timer(std::uint32_t) override {}
    void set_cursor(CursorKind) override {}
    void post(OverlayPost) override {}
    void set_window_alpha(std::uint8_t) override {}
    void end_session(OverlayOutcome) override {}
    void start_copy_job(CopyJob) override {}
    void start_quick_save_job(QuickSaveJob) override {}
    void start_save_as_job(SaveJob) override {}
    std::optional<std::string> choose_save_path(const SaveDialogRequest&) override { return std::nullopt; }
    PinPostResult post_pin_image(PinMessage, const StraightRgbaImage&, std::int32_t, std::int32_t,
                                 WindowHandle) override {
        return PinPostResult::Posted;
    }
    void show_error(std::string_view) override {}
    void show_error_after_close(std::string) override {}
    void locate_saved_file(const std::string&) override {}
    Result<void> copy_text(std::string_view) override { return ok(); }
    const OutputEffects& output() override { return output_; }

  private:
    OutputEffects output_{.now = now_for_file_name, .env = process_env};
};

// Composes every repaint over a pool and presents it nowhere: what benchmarks of frames measure.
class PoolComposingEffects final : public QuietOverlayEffects {
  public:
    PoolComposingEffects(OverlayState& state, FramePool& pool) : state_(state), pool_(pool) {}
    void repaint(IRect rect) override {
        repaint_rect(state_, rect, presenter_, FrameOptions{&pool_, OverlayClock::now()});
    }

  private:
    OverlayState& state_;
    FramePool& pool_;
    NullPresenter presenter_;
};

}  // namespace velmora

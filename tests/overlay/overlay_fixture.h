// overlay_fixture.h: a session record on a small grey image with fixed-metrics text, a recorder of the
// window effects, and short helpers that feed normalised events into handle_event.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overlay/overlay_effects.h"
#include "overlay/overlay_handlers.h"
#include "overlay/overlay_state.h"
#include "support/fixed_text.h"

namespace velmora::testing {

// Stands in for the overlay window in tests: OverlayFixture turns short calls such as press, drag
// and key into events, handle_event changes the session state, and the effects it asks for land in
// RecordingEffects as lists. Jobs are stored and not run, so a test can look into them afterwards.
// Where an effect returns something, a preset field supplies the answer, and a test sets it before
// sending the event. The fixture owns the text engine, the recorder and the state, and the state
// points to the engine, so a fixture must not be copied or moved.
class RecordingEffects final : public OverlayEffects {
  public:
    std::vector<IRect> repaints;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> timers_set;
    std::vector<std::uint32_t> timers_killed;
    std::vector<CursorKind> cursors;
    std::vector<OverlayPost> posts;
    std::vector<std::uint8_t> alphas;
    std::vector<OverlayOutcome> outcomes;
    bool refuse_timers = false;

    // Results.
    struct PinPost {
        PinMessage message;
        std::uint32_t width, height;
        std::int32_t x, y;
        WindowHandle pin;
        // An own copy of the bytes, since the image arrives by reference and may be gone when the
        // test checks it.
        std::vector<std::uint8_t> pixels;
    };
    std::vector<CopyJob> copy_jobs;
    std::vector<QuickSaveJob> quick_save_jobs;
    std::vector<SaveJob> save_as_jobs;
    std::vector<SaveDialogRequest> save_dialogs;
    std::optional<std::string> save_dialog_answer;  // what the dialog returns (none: cancelled)
    int image_dialogs = 0;
    std::optional<std::string> image_dialog_answer;  // what the watermark image dialog returns
    std::vector<PinPost> pin_posts;
    PinPostResult pin_post_result = PinPostResult::Posted;
    std::vector<std::string> errors;
    std::vector<std::string> errors_after_close;
    std::vector<std::string> located;
    std::vector<std::string> texts_copied;
    Result<void> copy_text_result = ok();
    std::optional<std::string> clipboard;  // what the clipboard holds as text
    std::vector<bool> ime_enabled;         // set_ime_enabled calls
    std::vector<IPoint> ime_points;        // place_ime_windows calls
    OutputEffects output_effects{.now = now_for_file_name, .env = process_env};

    void repaint(IRect r) override { repaints.push_back(r); }
    bool set_timer(std::uint32_t id, std::uint32_t ms) override {
        // The request is recorded even when refused, so a test can see that a timer was asked for
        // and then failed.
        timers_set.emplace_back(id, ms);
        return !refuse_timers;
    }
    void kill_timer(std::uint32_t id) override { timers_killed.push_back(id); }
    void set_cursor(CursorKind c) override { cursors.push_back(c); }
    void post(OverlayPost m) override { posts.push_back(m); }
    void set_window_alpha(std::uint8_t a) override { alphas.push_back(a); }
    void end_session(OverlayOutcome o) override { outcomes.push_back(o); }
    void start_copy_job(CopyJob job) override { copy_jobs.push_back(std::move(job)); }
    void start_quick_save_job(QuickSaveJob job) override { quick_save_jobs.push_back(std::move(job)); }
    void start_save_as_job(SaveJob job) override { save_as_jobs.push_back(std::move(job)); }
    std::optional<std::string> choose_save_path(const SaveDialogRequest& r) override {
        save_dialogs.push_back(r);
        return save_dialog_answer;
    }
    std::optional<std::string> choose_watermark_image_file() override {
        ++image_dialogs;
        return image_dialog_answer;
    }
    PinPostResult post_pin_image(PinMessage m, const StraightRgbaImage& image, std::int32_t x, std::int32_t y,
                                 WindowHandle pin) override {
        // A refused post leaves no entry, so the size of pin_posts counts only the successful
        // ones.
        if (pin_post_result == PinPostResult::Posted)
            pin_posts.push_back({m, image.width(), image.height(), x, y, pin, {image.bytes().begin(), image.bytes().end()}});
        return pin_post_result;
    }
    void show_error(std::string_view text) override { errors.emplace_back(text); }
    void show_error_after_close(std::string text) override { errors_after_close.push_back(std::move(text)); }
    void locate_saved_file(const std::string& path) override { located.push_back(path); }
    Result<void> copy_text(std::string_view text) override {
        texts_copied.emplace_back(text);
        return copy_text_result;
    }
    std::optional<std::string> clipboard_text() override { return clipboard; }
    void set_ime_enabled(bool on) override { ime_enabled.push_back(on); }
    void place_ime_windows(IPoint at) override { ime_points.push_back(at); }
    const OutputEffects& output() override { return output_effects; }

    // Forgets what was recorded; the answers the fake gives stay.
    void clear() {
        // Starting from a new object empties the lists without naming them. The preset answers
        // have to be carried over one by one: an answer field added to the class but not copied
        // here falls back to its default on clear().
        RecordingEffects fresh;
        fresh.refuse_timers = refuse_timers;
        fresh.save_dialog_answer = save_dialog_answer;
        fresh.image_dialog_answer = image_dialog_answer;
        fresh.pin_post_result = pin_post_result;
        fresh.copy_text_result = copy_text_result;
        fresh.clipboard = clipboard;
        fresh.output_effects = output_effects;
        *this = std::move(fresh);
    }
};

// Counts from the clock's zero point, not from now, so times in tests are repeatable.
inline OverlayTime at_ms(long ms) { return OverlayTime{} + std::chrono::milliseconds(ms); }

struct OverlayFixture {
    FixedTextEngine text{10, 20};
    RecordingEffects fx;
    OverlayState state;

    explicit OverlayFixture(int w = 400, int h = 300, OverlayRequest request = {}) {
        CapturedImage image =
            CapturedImage::blank(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
        // Equal colour bytes make the grey independent of channel order. This also writes 200 into
        // alpha, so the loop after it must come second and set each fourth byte, from index 3, to
        // 255.
        std::fill(image.bgra.bytes().begin(), image.bgra.bytes().end(), std::uint8_t{200});
        for (std::size_t i = 3; i < image.bgra.size(); i += 4) image.bgra[i] = 255;
        auto built = build_overlay_state(std::move(image), request, 1.0f);
        // A constructor cannot use the ASSERT macros, because they return from the function on
        // failure.
        EXPECT_TRUE(built.has_value());
        state = std::move(*built);
        // Has to follow the assignment of state, which would overwrite the pointer.
        state.text = &text;
        state.monitors = {IRect{0, 0, w, h}};
    }

    void send(const OverlayEvent& e) { handle_event(state, e, fx); }
    void press(int x, int y, ModifierState m = {}) {
        // Events carry the button state in the modifiers, so press and move set it themselves,
        // while hover and release pass the modifiers on as given.
        m.left_button = true;
        send(MouseDownEvent{MouseButton::Left, {x, y}, m, {}});
    }
    void move(int x, int y, ModifierState m = {}) {
        m.left_button = true;
        send(MouseMoveEvent{{x, y}, m, {}});
    }
    void hover(int x, int y, ModifierState m = {}) { send(MouseMoveEvent{{x, y}, m, {}}); }
    void release(int x, int y, ModifierState m = {}) { send(MouseUpEvent{MouseButton::Left, {x, y}, m, {}}); }
    void drag(IPoint from, IPoint to, ModifierState m = {}) {
        press(from.x, from.y, m);
        // The stop halfway gives the handler two moves before the release: from (100, 100) to
        // (200, 180) it goes through (150, 140).
        move((from.x + to.x) / 2, (from.y + to.y) / 2, m);
        move(to.x, to.y, m);
        release(to.x, to.y, m);
    }
    // Calls that leave ms out all carry time 0; pass it when the time between keys matters.
    void key(std::uint32_t vk, ModifierState m = {}, long ms = 0, bool repeat = false) {
        send(KeyDownEvent{vk, m, repeat, false, false, at_ms(ms)});
    }
    void select(IRect r) {
        // The drag ends at the exclusive corner: {50, 50, 300, 200} is dragged to (350, 250). On a
        // mismatch the ASSERT leaves only this helper, and the calling test runs on.
        drag({r.x, r.y}, {r.x + r.width, r.y + r.height});
        ASSERT_EQ(state.selection, r);
    }
    // Writes the tool straight into the state, so no event is sent and no effect is recorded.
    void arm(AnnotationKind k) { state.tool = static_cast<std::uint8_t>(k); }
    // The watermark tool with image content: a drawn watermark is kept (a text one without text is not).
    void arm_image_watermark(std::string path = "mark.png") {
        state.watermark_is_image = true;
        state.watermark_image_path = std::move(path);
        arm(AnnotationKind::Watermark);
    }
};

inline ModifierState shift() { return {.shift = true}; }
inline ModifierState ctrl() { return {.ctrl = true}; }
// Designated initialisers must follow the order in which ModifierState declares its members, so
// shift stands before ctrl.
inline ModifierState ctrl_shift() { return {.shift = true, .ctrl = true}; }

}  // namespace velmora::testing

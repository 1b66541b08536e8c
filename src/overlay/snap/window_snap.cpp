// window_snap.cpp: the window walk, the shown rectangle and its slide, control requests and replies, and
// the wheel's steps between nested rectangles.
#include "overlay/snap/window_snap.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "common/debug_log.h"
#include "common/num.h"
#include "overlay/frame.h"
#include "overlay/overlay_geometry.h"

namespace velmora {

namespace {

// Turns pointer moves, timer ticks, worker replies and wheel steps into one shown rectangle, kept
// in OverlayState. A move first settles the window under the pointer and may then send a control
// request; the reply comes back later and counts only if its number matches the pending request
// and its window is still hovered. Accepted control rectangles go through set_snap_rect, which
// shows them at once or starts a slide that the timer advances. State rectangles are in overlay
// pixels, while requests and replies use virtual-screen pixels, so the origin is added on the way
// out and subtracted on the way in.
constexpr std::uint32_t kSnapAnimationTickMs = 15;
constexpr std::uint32_t kSnapAnimationSteps = 6;
constexpr std::uint32_t kRerequestMs = 120;
// A walk of this length or longer puts its window on the cool-down below, during which it gets no
// control requests.
constexpr std::uint64_t kSlowWalkMs = 1000;
constexpr auto kCooldown = std::chrono::seconds(30);

template <typename... Args>
void uia_line(fmt::format_string<Args...> f, Args&&... args) {
    // The test saves the formatting, but the arguments are evaluated by the caller either way: a
    // rect_text() argument builds its string even with debugging off.
    if (debug_enabled()) log_uia_debug(fmt::format(f, std::forward<Args>(args)...));
}

std::string rect_text(IRect r) { return fmt::format("({},{} {}x{})", r.x, r.y, r.width, r.height); }

bool rect_empty(IRect r) { return r.width <= 0 || r.height <= 0; }

bool contains_point(IRect r, IPoint p) {
    // The right and bottom edges are outside: x = 10 with width 5 holds 10 to 14, not 15. A width
    // or height of zero or less holds no point.
    return p.x >= r.x && p.y >= r.y && p.x - r.x < r.width && p.y - r.y < r.height;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds A to Z alone, whatever the locale; other bytes have to match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

IRect moved(IRect r, int dx, int dy) { return {r.x + dx, r.y + dy, r.width, r.height}; }

// Areas that lie apart are repainted apart, so two windows far from each other do not repaint everything
// between them.
void repaint_areas(OverlayEffects& fx, std::vector<IRect> areas) {
    for (std::size_t i = 0; i < areas.size(); ++i) {
        for (std::size_t j = i + 1; j < areas.size();) {
            if (rects_overlap(areas[i], areas[j])) {
                areas[i] = *union_rect(areas[i], areas[j]);
                areas.erase(areas.begin() + std::ptrdiff_t(j));
                // The grown rectangle can now reach one that was already passed, so the scan
                // starts again. With spans 0-10, 20-30 and 5-25, the first misses the second,
                // joins the third to become 0-25, and only then overlaps the second.
                j = i + 1;
            } else {
                ++j;
            }
        }
    }
    for (const IRect& r : areas) fx.repaint(r);
}

void add_area(std::vector<IRect>& areas, const OverlayState& state, std::optional<IRect> rect) {
    if (const auto a = snap_area(state, rect)) areas.push_back(*a);
}

// The rectangle the pointer is measured against: the slide's target while it runs.
std::optional<IRect> shown_rect(const OverlayState& state) {
    if (state.snap_animation.running) return state.snap_animation.target;
    return state.snap_rect;
}

}  // namespace

std::optional<IRect> snap_area(const OverlayState& state, std::optional<IRect> rect) {
    if (!rect) return std::nullopt;
    return union_rect(grow_rect(*rect, 2), snap_label_rect(state, *rect));
}

std::optional<SnapWindowHit> find_snap_window(SnapPlatform& platform, WindowHandle overlay, IPoint probe,
                                              IPoint origin, int image_width, int image_height,
                                              std::vector<WindowHandle>& windows) {
    windows.clear();
    platform.top_level_windows(windows);
    for (const WindowHandle w : windows) {
        if (w == overlay) continue;
        // The rectangle test comes first, so windows away from the probe are not asked for their
        // flags, class name or frame.
        const std::optional<IRect> outer = platform.window_rect(w);
        if (!outer || rect_empty(*outer) || !contains_point(*outer, probe)) continue;
        if (!platform.visible(w) || platform.minimised(w) || platform.click_through(w) || platform.cloaked(w))
            continue;
        const std::string cls = platform.class_name(w);
        if (ascii_iequals(cls, "Progman") || ascii_iequals(cls, "WorkerW")) continue;
        // Without a compositor there are no frame bounds: the window rectangle is the frame then.
        const IRect frame = platform.frame_bounds(w).value_or(*outer);
        // The pointer over a window's invisible resize border belongs to the window below, so a click
        // always lands inside the rectangle that is shown.
        if (rect_empty(frame) || !contains_point(frame, probe)) continue;
        // Moves the frame into image pixels and clips it there. With origin.x = -1920, a frame at
        // x = -1930 and 800 wide has its left edge at -10, raised to 0, and its right edge at 790,
        // so the result is 790 wide. A frame wholly outside the image comes out empty, and the
        // search goes on with the next window.
        const int left = std::max(0, frame.x - origin.x);
        const int top = std::max(0, frame.y - origin.y);
        const int right = std::min(frame.x + frame.width - origin.x, image_width);
        const int bottom = std::min(frame.y + frame.height - origin.y, image_height);
        if (right <= left || bottom <= top) continue;
        return SnapWindowHit{w, IRect{left, top, right - left, bottom - top}};
    }
    return std::nullopt;
}

bool window_snap_allowed(const OverlayState& state) {
    return state.window_snap && !state.pin_edit && !state.selection && !gesture_in_progress(state);
}

bool update_window_snap(OverlayState& state, OverlayEffects& fx, int x, int y, bool request_controls,
                        OverlayTime now) {
    if (state.snap_press) {
        // The press is still deciding between a click on the shown rectangle and a drag. The button state
        // is the one the latest input event carried.
        if (state.last_mods.left_button) return false;
        // The button is up, so this press is over; the move is then handled like an ordinary one.
        state.snap_press.reset();
    }
    if (!window_snap_allowed(state)) {
        // Clears only when something is set, so further moves in this state repaint nothing. At
        // session set-up the state is left as it is.
        if (request_controls && (state.snap_rect || state.window_rect || state.hovered_window)) {
            clear_window_snap(state, fx);
            return true;
        }
        return false;
    }
    const IPoint probe{x + state.origin.x, y + state.origin.y};
    // Keeps its capacity between calls, so a pointer move need not allocate the window list anew.
    thread_local std::vector<WindowHandle> windows;
    const std::optional<SnapWindowHit> hit =
        find_snap_window(*state.snap_platform, state.overlay_window, probe, state.origin,
                         int(state.image_width), int(state.image_height), windows);
    if (!hit) {
        if (request_controls && (state.snap_rect || state.window_rect || state.hovered_window)) {
            clear_window_snap(state, fx);
            return true;
        }
        return false;
    }
    bool repainted = false;
    // An empty optional differs from a value, so the first hit takes this branch too, as does a
    // hovered window whose frame has moved or changed size.
    if (state.hovered_window != hit->window || state.window_rect != hit->rect) {
        // A new window or frame is shown at once (the slide is for control-level changes). What was shown
        // goes with its size label, and so does a control that reached past the old window.
        std::vector<IRect> areas;
        // The old areas have to be collected before the fields are overwritten below.
        add_area(areas, state, state.snap_rect);
        if (state.snap_animation.running) add_area(areas, state, state.snap_animation.target);
        add_area(areas, state, state.window_rect);
        add_area(areas, state, hit->rect);
        state.hovered_window = hit->window;
        state.window_rect = hit->rect;
        state.previous_window_rect.reset();
        state.control_rects.clear();
        state.control_index = 0;
        // Without a last point the check below sends a request at this very position, unless one
        // is still pending. A late reply for the old window is dropped by the window check in
        // take_control_snap_reply.
        state.last_request_point.reset();
        state.rerequest_count = 0;
        state.snap_rect = hit->rect;
        state.snap_animation.running = false;  // its timer stops on its next tick
        repaint_areas(fx, std::move(areas));
        repainted = true;
    }

    if (!request_controls || !state.control_snap || state.pending_request) return repainted;
    // Distance in pixels, on either axis, before asking again inside the shown rectangle. After a
    // request at (100,100), a move to (123,100) sends nothing and (124,100) sends. Once a window
    // has used both retries without giving controls, x has to reach 220.
    const int threshold = (!state.control_rects.empty() || state.rerequest_count < 2) ? 24 : 120;
    const std::optional<IRect> shown = shown_rect(state);
    const IPoint p{x, y};
    const bool send = !state.last_request_point || !shown || !contains_point(*shown, p) ||
                      std::abs(x - state.last_request_point->x) >= threshold ||
                      std::abs(y - state.last_request_point->y) >= threshold;
    if (!send) return repainted;
    // Stored before the outcome is known, so a window on cool-down is not tried again at each
    // small move.
    state.last_request_point = p;
    request_control_snap(state, *state.hovered_window, probe.x, probe.y, *state.window_rect, now);
    return repainted;
}

void clear_window_snap(OverlayState& state, OverlayEffects& fx) {
    std::vector<IRect> areas;
    add_area(areas, state, state.snap_rect);
    add_area(areas, state, state.window_rect);
    add_area(areas, state, state.previous_window_rect);
    if (state.snap_animation.running) add_area(areas, state, state.snap_animation.target);
    // With no hovered window, a reply still under way fails the window check when it arrives, so
    // the pending request can stay as it is.
    state.hovered_window.reset();
    state.window_rect.reset();
    state.previous_window_rect.reset();
    state.snap_rect.reset();
    // The timer has to be stopped while the running flag still tells that there is one; the next
    // line resets it.
    if (state.snap_animation.running) fx.kill_timer(kTimerSnapAnimation);
    state.snap_animation = {};
    state.control_rects.clear();
    state.control_index = 0;
    state.last_request_point.reset();
    state.rerequest_count = 0;
    repaint_areas(fx, std::move(areas));
}

void set_snap_rect(OverlayState& state, OverlayEffects& fx, IRect rect, bool animate) {
    // Taken out here so that its area is repainted once, whichever way the function ends.
    const std::optional<IRect> extra = state.previous_window_rect;
    state.previous_window_rect.reset();
    if (animate && state.snap_rect) {
        const IRect a = *state.snap_rect;
        // The largest change in position or size decides. From (100,100 200x50) to (103,100
        // 196x50) it is 4, so the new rectangle is shown at once; with x = 110 it is at least 10
        // and the slide starts.
        const int d = std::max({std::abs(rect.x - a.x), std::abs(rect.y - a.y),
                                std::abs(rect.width - a.width), std::abs(rect.height - a.height)});
        if (d >= 6) {
            SnapAnimation& an = state.snap_animation;
            // A slide that gets a new target goes on from where it is drawn now, without a jump.
            an.from = an.running ? an.current : a;
            an.current = an.from;
            an.target = rect;
            an.step = 0;
            an.running = true;
            if (fx.set_timer(kTimerSnapAnimation, kSnapAnimationTickMs)) {
                // The shown rectangle has not moved yet, so only the leftover window area needs a
                // repaint; the first tick does the rest.
                std::vector<IRect> areas;
                add_area(areas, state, extra);
                repaint_areas(fx, std::move(areas));
                return;
            }
            // Without a timer there is no slide: the rectangle is shown at once.
            an.running = false;
        }
    }
    const std::optional<IRect> old = state.snap_rect;
    state.snap_rect = rect;
    // The timer of an interrupted slide may still be set; its next tick finds the flag off and
    // kills it.
    state.snap_animation.running = false;
    std::vector<IRect> areas;
    add_area(areas, state, old);
    add_area(areas, state, rect);
    add_area(areas, state, extra);
    repaint_areas(fx, std::move(areas));
}

void snap_animation_step(OverlayState& state, OverlayEffects& fx) {
    SnapAnimation& a = state.snap_animation;
    if (!a.running) {
        fx.kill_timer(kTimerSnapAnimation);
        return;
    }
    const std::optional<IRect> old = state.snap_rect;
    a.step += 1;
    if (a.step >= kSnapAnimationSteps) {
        // The last step copies the target, so no rounding error from the interpolation remains.
        a.current = a.target;
        a.running = false;
        fx.kill_timer(kTimerSnapAnimation);
    } else {
        // Fast at first, then slowing: e = 1 - (1 - step/6)^2. An edge that has 36 px to go stands
        // at 11, 20, 27, 32 and 35 after steps 1 to 5, and step 6 puts it on the target.
        const float u = 1.0f - static_cast<float>(a.step) / float(kSnapAnimationSteps);
        const float e = 1.0f - u * u;
        const auto lerp = [e](int from, int to) {
            return round_to<int>(static_cast<float>(from) +
                                 (static_cast<float>(to) - static_cast<float>(from)) * e);
        };
        a.current = {lerp(a.from.x, a.target.x), lerp(a.from.y, a.target.y),
                     lerp(a.from.width, a.target.width), lerp(a.from.height, a.target.height)};
    }
    state.snap_rect = a.current;
    std::vector<IRect> areas;
    // Old and new position are both repainted, or the outline and label of the last step would
    // stay on screen.
    add_area(areas, state, old);
    add_area(areas, state, state.snap_rect);
    repaint_areas(fx, std::move(areas));
}

void finish_snap_animation(OverlayState& state, OverlayEffects& fx) {
    if (!state.snap_animation.running) return;
    const std::optional<IRect> old = state.snap_rect;
    state.snap_animation.running = false;
    state.snap_animation.current = state.snap_animation.target;
    // The shown rectangle is at its final place from here on, so a press acts on the target and
    // not on a position in between.
    state.snap_rect = state.snap_animation.target;
    fx.kill_timer(kTimerSnapAnimation);
    std::vector<IRect> areas;
    add_area(areas, state, old);
    add_area(areas, state, state.snap_rect);
    repaint_areas(fx, std::move(areas));
}

void ensure_uia_worker(OverlayState& state) {
    // A failed start is remembered, so later requests do not try it again.
    if (state.uia_requests || state.uia_worker_failed) return;
    log_uia_debug("起 worker");
    ControlSnapChannel channel = make_control_snap_channel();
    auto slot = std::make_shared<ControlSnapReplySlot>();
    if (!state.snap_platform->start_uia_worker(std::move(channel.receiver), slot)) {
        // The session goes on with window snapping alone (the platform said why).
        state.uia_worker_failed = true;
        return;
    }
    // Sender and slot are stored together and only after a successful start; without a sender,
    // request_control_snap gives up.
    state.uia_requests = std::move(channel.sender);
    state.uia_reply_slot = std::move(slot);
}

bool request_control_snap(OverlayState& state, WindowHandle window, int x, int y, IRect frame,
                          OverlayTime now) {
    ensure_uia_worker(state);
    // Expired entries go first, so those left still block. An entry made at 10 s holds until 40 s
    // and is gone at exactly 40 s.
    std::erase_if(state.cooldown, [&](const SnapCooldown& c) { return c.deadline <= now; });
    if (std::ranges::any_of(state.cooldown, [&](const SnapCooldown& c) { return c.window == window; })) {
        log_uia_debug("目标窗口在熔断冷却中，跳过");
        return false;
    }
    if (!state.uia_requests) {
        log_uia_debug("worker 未起，跳过");
        return false;
    }
    // Replies are compared with this number for equality alone, so gaps in the sequence do no
    // harm.
    state.request_seq += 1;
    // The frame is moved to virtual-screen pixels here; x and y already are.
    const ControlSnapRequest request{moved(frame, state.origin.x, state.origin.y), state.request_seq, window,
                                     x, y};
    if (state.uia_requests->send(request) == ControlSnapSender::Sent::Closed) {
        uia_line("seq={} 通道满（worker 忙），丢弃", request.seq);
        return false;
    }
    uia_line("seq={} 发请求 hwnd={:#x} 点({},{}) 边框={}", request.seq, window, x, y,
             rect_text(request.frame));
    state.pending_request = PendingControlRequest{request.seq, window};
    return true;
}

bool control_rerequest_allowed(const OverlayState& state) {
    return state.control_rects.empty() && state.window_rect && state.rerequest_count < 2;
}

void rerequest_control_snap(OverlayState& state, OverlayEffects& fx, OverlayTime now) {
    // A window timer repeats until it is killed, and this one is meant to fire once per empty
    // reply.
    fx.kill_timer(kTimerControlSnap);
    // The selection, the hovered window or the controls may have changed while the timer ran, so
    // the conditions are tested again.
    if (!window_snap_allowed(state) || !control_rerequest_allowed(state) || !state.hovered_window) return;
    // The present position counts, not that of the first request, since the pointer may have moved
    // since.
    const std::optional<IPoint> cursor = state.snap_platform->cursor_pos();
    if (!cursor) return;
    const IPoint p{cursor->x - state.origin.x, cursor->y - state.origin.y};
    if (!contains_point(*state.window_rect, p)) return;
    state.last_request_point = p;
    // A request refused because of the cool-down does not use up one of the two retries.
    if (request_control_snap(state, *state.hovered_window, cursor->x, cursor->y, *state.window_rect, now) &&
        state.rerequest_count < 255)
        state.rerequest_count += 1;
}

void take_control_snap_reply(OverlayState& state, OverlayEffects& fx, OverlayTime now) {
    if (!state.uia_reply_slot) return;
    std::optional<ControlSnapReply> reply = state.uia_reply_slot->take();
    if (!reply) {
        // A wake-up without a reply must not leave the request pending, since update_window_snap
        // sends no new one until it is cleared.
        state.pending_request.reset();
        return;
    }
    // A reply to an earlier request leaves the pending one in place, whose own reply is still to
    // come.
    if (!state.pending_request || state.pending_request->seq != reply->seq) {
        uia_line("seq={} 回包过期（pending={}），丢弃", reply->seq,
                 state.pending_request ? fmt::format("{}", state.pending_request->seq) : std::string("none"));
        return;
    }
    state.pending_request.reset();
    uia_line("seq={} 回包 hwnd={:#x} 层级 {} 耗时 {}ms 错误 {}", reply->seq, reply->window,
             reply->rects.size(), reply->elapsed_ms, reply->error.value_or("none"));
    // Stands before the error and window checks, so a slow walk counts even if it failed or the
    // pointer has moved to another window. A walk of 1200 ms blocks its window for 30 s; a second
    // slow one moves the deadline instead of adding an entry.
    if (reply->elapsed_ms >= kSlowWalkMs) {
        const OverlayTime deadline = now + kCooldown;
        auto it = std::ranges::find_if(state.cooldown,
                                       [&](const SnapCooldown& c) { return c.window == reply->window; });
        if (it != state.cooldown.end()) {
            it->deadline = deadline;
        } else {
            state.cooldown.push_back({reply->window, deadline});
        }
    }
    if (reply->error) return;
    // During a press the rectangle has to stay as it was, since a click would take what is shown.
    if (state.hovered_window != reply->window || state.snap_press) return;
    if (reply->rects.empty()) {
        // If the timer cannot be set, the retry runs at once instead of being lost.
        if (control_rerequest_allowed(state) && !fx.set_timer(kTimerControlSnap, kRerequestMs))
            rerequest_control_snap(state, fx, now);
        return;
    }
    std::vector<IRect> rects;
    rects.reserve(reply->rects.size());
    for (const IRect& r : reply->rects) rects.push_back(moved(r, -state.origin.x, -state.origin.y));
    const std::optional<IPoint> cursor = state.snap_platform->cursor_pos();
    if (!cursor) return;
    // The pointer may have left the first rectangle during the walk; the reply is then dropped and
    // the rectangles already held stay.
    if (!contains_point(rects.front(), IPoint{cursor->x - state.origin.x, cursor->y - state.origin.y}))
        return;
    state.control_rects = std::move(rects);
    state.control_index = 0;
    // Without this test an unchanged rectangle would be set and repainted again.
    if (state.snap_rect != state.control_rects.front())
        set_snap_rect(state, fx, state.control_rects.front(), true);
}

bool wheel_step_snap(OverlayState& state, OverlayEffects& fx, int delta) {
    if (!state.hovered_window || state.pin_edit || state.selection || state.snap_press ||
        state.tool != kNoTool || state.control_rects.empty())
        return false;
    // The index runs from 0 to count, where count stands for the window rectangle. With three
    // control rectangles, 0 to 2 are controls and 3 is the window; a further step up gives 4, cut
    // back to 3.
    const std::size_t count = state.control_rects.size();
    std::size_t index = state.control_index;
    if (delta > 0) {
        index += 1;
    } else if (index > 0) {
        index -= 1;
    }
    index = std::min(index, count);
    // At either end the index stays the same, and false leaves the wheel to its other uses.
    if (index == state.control_index) return false;
    std::optional<IRect> next;
    if (index < count) {
        next = state.control_rects[index];
    } else {
        next = state.window_rect;
    }
    if (!next) return false;
    state.control_index = index;
    set_snap_rect(state, fx, *next, true);
    return true;
}

}  // namespace velmora

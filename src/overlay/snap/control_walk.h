// control_walk.h: the descent of the UI Automation worker from a window's root element to the innermost
// element under the pointer, over an abstract element tree, so it is the same code that runs against
// UI Automation on Windows and against recorded trees in tests. Rectangles are virtual-screen pixels.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "common/window_slots.h"
#include "overlay/snap/snap_channel.h"
#include "render/geometry.h"

namespace velmora {

// One element of the tree; released when its owner drops it.
class AutomationNode {
  public:
    virtual ~AutomationNode() = default;
};

// The control view of a window's elements, each read from one cached request.
class AutomationTree {
  public:
    virtual ~AutomationTree() = default;
    virtual std::unique_ptr<AutomationNode> root(WindowHandle window) = 0;
    virtual std::unique_ptr<AutomationNode> first_child(AutomationNode& node) = 0;
    virtual std::unique_ptr<AutomationNode> next_sibling(AutomationNode& node) = 0;
    // The cached bounding rectangle; none when it cannot be read.
    virtual std::optional<IRect> bounds(AutomationNode& node) = 0;
    // The window's client area in screen pixels (GetClientRect moved by ClientToScreen of its origin).
    virtual std::optional<IRect> client_rect(WindowHandle window) = 0;
};

inline constexpr int kControlWalkLevels = 16;
inline constexpr int kControlWalkElements = 400;

struct ControlWalk {
    std::vector<IRect> rects;  // innermost first
    int levels = 0;            // levels that kept an element
    int examined = 0;          // elements whose rectangle was read
};

// The nested rectangles under the request's point, each clipped to the frame, without those as large as
// the frame; with none, the client area when it differs from the frame by more than 4 px. At most 16
// levels and 400 elements examined in all.
ControlWalk walk_control_rects(AutomationTree& tree, const ControlSnapRequest& request);

}  // namespace velmora

namespace velmora {

// One request answered: the walk, timed in whole milliseconds, with the request's sequence and window.
ControlSnapReply answer_control_request(AutomationTree& tree, const ControlSnapRequest& request);

// The worker's loop: answers requests until the channel closes; each reply goes into the slot (replacing
// an unread one) and `notify` tells the overlay (WM_APP+4 on Windows).
template <typename Notify>
void serve_control_requests(ControlSnapReceiver& receiver, AutomationTree& tree, ControlSnapReplySlot& slot,
                            Notify&& notify);

void log_control_reply(const ControlSnapRequest& request, const ControlSnapReply& reply);
void log_reply_sent(std::uint64_t seq);

template <typename Notify>
void serve_control_requests(ControlSnapReceiver& receiver, AutomationTree& tree, ControlSnapReplySlot& slot,
                            Notify&& notify) {
    while (std::optional<ControlSnapRequest> request = receiver.receive()) {
        ControlSnapReply reply = answer_control_request(tree, *request);
        log_control_reply(*request, reply);
        slot.store(std::move(reply));
        log_reply_sent(request->seq);
        notify();
    }
}

}  // namespace velmora

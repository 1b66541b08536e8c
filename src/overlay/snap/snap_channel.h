// snap_channel.h: what the overlay and the UI Automation worker exchange: the request sent over a channel
// of capacity one (one sender, the overlay; one receiver, the worker) and the reply left in a shared slot.
// Rectangles and points here are virtual-screen pixels.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/window_slots.h"
#include "render/geometry.h"

namespace velmora {

struct ControlSnapRequest {
    IRect frame;  // the hovered window's frame
    std::uint64_t seq = 0;
    WindowHandle window = 0;
    std::int32_t x = 0;  // the pointer
    std::int32_t y = 0;
    bool operator==(const ControlSnapRequest&) const = default;
};

struct ControlSnapReply {
    std::vector<IRect> rects;          // innermost first
    std::optional<std::string> error;  // never filled by the worker; a reply carrying one is dropped
    std::uint64_t seq = 0;
    WindowHandle window = 0;
    std::uint64_t elapsed_ms = 0;
    bool operator==(const ControlSnapReply&) const = default;
};

namespace detail {
struct ControlSnapChannelCore {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<ControlSnapRequest> value;
    bool sender_gone = false;
    bool receiver_gone = false;
};
}  // namespace detail

// The overlay's end. Sending never blocks: a request that the worker has not taken yet is replaced by the
// newer one (only the latest pointer position is worth answering). Dropping the sender closes the channel,
// and the worker ends once it sees that.
class ControlSnapSender {
  public:
    explicit ControlSnapSender(std::shared_ptr<detail::ControlSnapChannelCore> core)
        : core_(std::move(core)) {}
    ControlSnapSender(ControlSnapSender&&) noexcept = default;
    ControlSnapSender& operator=(ControlSnapSender&& other) noexcept;
    ~ControlSnapSender();

    enum class Sent : std::uint8_t { Queued = 0, Replaced = 1, Closed = 2 };
    // Closed when the worker has ended (its receiver is gone).
    Sent send(const ControlSnapRequest& request);

  private:
    void close();
    std::shared_ptr<detail::ControlSnapChannelCore> core_;
};

// The worker's end. Dropping it (the worker ended) makes later sends fail.
class ControlSnapReceiver {
  public:
    explicit ControlSnapReceiver(std::shared_ptr<detail::ControlSnapChannelCore> core)
        : core_(std::move(core)) {}
    ControlSnapReceiver(ControlSnapReceiver&&) noexcept = default;
    ControlSnapReceiver& operator=(ControlSnapReceiver&& other) noexcept;
    ~ControlSnapReceiver();

    // Blocks until a request arrives; none once the sender is gone (a request still queued then is not
    // worth answering: nobody reads the reply).
    std::optional<ControlSnapRequest> receive();

  private:
    void close();
    std::shared_ptr<detail::ControlSnapChannelCore> core_;
};

struct ControlSnapChannel {
    ControlSnapSender sender;
    ControlSnapReceiver receiver;
};
ControlSnapChannel make_control_snap_channel();

// The reply slot, shared by the overlay and its worker: holds at most one reply; a newer one replaces an
// unread older one. The lock is held only to store or take.
class ControlSnapReplySlot {
  public:
    void store(ControlSnapReply reply);
    std::optional<ControlSnapReply> take();

  private:
    std::mutex mutex_;
    std::optional<ControlSnapReply> reply_;
};

}  // namespace velmora

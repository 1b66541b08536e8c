// snap_channel.cpp: the capacity-one request channel and the reply slot of control snapping.
#include "overlay/snap/snap_channel.h"

namespace velmora {

// Both ends share one core: a mutex, a single request and a flag for each end that has gone.
// Sending overwrites the request and wakes the receiver, which sleeps until there is a request or
// the sender has left. Replies go back through a separate slot with its own mutex, where taking
// returns at once, with none if it is empty.
ControlSnapChannel make_control_snap_channel() {
    auto core = std::make_shared<detail::ControlSnapChannelCore>();
    return {ControlSnapSender(core), ControlSnapReceiver(core)};
}

ControlSnapSender& ControlSnapSender::operator=(ControlSnapSender&& other) noexcept {
    if (this != &other) {
        close();
        core_ = std::move(other.core_);
    }
    return *this;
}

ControlSnapSender::~ControlSnapSender() { close(); }

void ControlSnapSender::close() {
    if (!core_) return;
    {
        std::lock_guard lock(core_->mutex);
        core_->sender_gone = true;
    }
    // The flag is set under the mutex before this wake-up, so a receiver about to wait cannot miss
    // it.
    core_->ready.notify_all();
    core_.reset();
}

ControlSnapSender::Sent ControlSnapSender::send(const ControlSnapRequest& request) {
    if (!core_) return Sent::Closed;
    Sent sent = Sent::Queued;
    {
        std::lock_guard lock(core_->mutex);
        if (core_->receiver_gone) return Sent::Closed;
        if (core_->value) sent = Sent::Replaced;
        core_->value = request;
    }
    core_->ready.notify_one();
    return sent;
}

ControlSnapReceiver& ControlSnapReceiver::operator=(ControlSnapReceiver&& other) noexcept {
    if (this != &other) {
        close();
        core_ = std::move(other.core_);
    }
    return *this;
}

ControlSnapReceiver::~ControlSnapReceiver() { close(); }

void ControlSnapReceiver::close() {
    if (!core_) return;
    {
        std::lock_guard lock(core_->mutex);
        core_->receiver_gone = true;
        // A request nobody will take is discarded with the receiver.
        core_->value.reset();
    }
    core_.reset();
}

std::optional<ControlSnapRequest> ControlSnapReceiver::receive() {
    if (!core_) return std::nullopt;
    std::unique_lock lock(core_->mutex);
    // A plain condition variable with a flag: waits on stop tokens can miss their wake-up under Wine.
    core_->ready.wait(lock, [&] { return core_->sender_gone || core_->value.has_value(); });
    // Tested before the value, so closing wins over a queued request.
    if (core_->sender_gone) return std::nullopt;
    std::optional<ControlSnapRequest> out = std::move(core_->value);
    // A moved-from optional still holds a value; without the reset the next call would return at
    // once with a stale request.
    core_->value.reset();
    return out;
}

void ControlSnapReplySlot::store(ControlSnapReply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
}

std::optional<ControlSnapReply> ControlSnapReplySlot::take() {
    std::lock_guard lock(mutex_);
    std::optional<ControlSnapReply> out = std::move(reply_);
    reply_.reset();
    return out;
}

}  // namespace velmora

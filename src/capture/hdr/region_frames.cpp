// region_frames.cpp: the long-shot tick over a duplication session with its GDI fall-back.
#include "capture/hdr/region_frames.h"

#include <utility>

namespace velmora {
namespace {

// Takes a grab's answer: new pixels become the last frame; no new frame keeps the last one.
// Returns false for a lost session.
bool take(HdrRegionGrab& got, RegionFrameMemory& memory) {
    if (auto* pixels = std::get_if<std::vector<std::uint8_t>>(&got)) {
        memory.last_frame = std::move(*pixels);
        memory.have_frame = true;
    }
    return !std::holds_alternative<SessionLost>(got);
}

Result<void> tick(RegionFrames& frames, RegionFrameMemory& memory) {
    if (!frames.has_session()) {
        Result<std::vector<std::uint8_t>> frame = frames.grab_gdi();
        if (!frame) return fail(std::move(frame.error()));
        memory.last_frame = std::move(*frame);
        return ok();
    }
    Result<HdrRegionGrab> got = frames.grab_session(!memory.have_frame);
    if (!got) {
        frames.drop_session();
        return fail(std::move(got.error()));
    }
    if (!take(*got, memory)) {
        // The system took the duplication away (a mode change, a secure desktop): rebuild it once.
        frames.drop_session();
        memory.have_frame = false;
        Result<bool> reopened = frames.reopen_session();
        if (!reopened) return fail(std::move(reopened.error()));
        if (!*reopened) {
            Result<std::vector<std::uint8_t>> frame = frames.grab_gdi();
            if (!frame) return fail(std::move(frame.error()));
            memory.last_frame = std::move(*frame);
            return ok();
        }
        Result<HdrRegionGrab> again = frames.grab_session(true);
        if (!again) {
            frames.drop_session();
            return fail(std::move(again.error()));
        }
        if (!take(*again, memory)) {
            frames.drop_session();
            return fail("HDR session failed again after rebuild");
        }
    }
    // A frame kept from before survives a session loss: it answers until the new session shows something.
    if (memory.last_frame.empty()) return fail("HDR capture produced no first frame");
    return ok();
}

}  // namespace

Result<std::vector<std::uint8_t>> next_region_frame(RegionFrames& frames, RegionFrameMemory& memory) {
    if (Result<void> done = tick(frames, memory); !done) return fail(std::move(done.error()));
    if (memory.last_frame.size() != memory.expected_bytes) return fail("Frame size mismatch");
    return memory.last_frame;
}

}  // namespace velmora

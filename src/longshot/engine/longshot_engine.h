// longshot_engine.h: `LongshotEngine`, which turns the frames of one screen region, grabbed every tick
// while the user scrolls, into one tall image. Each step grabs a frame, finds how far the content moved
// against the reference frame, and adds the rows that came into view; header and footer rows that stay
// put are cut once into fixed rows, columns that stay put (a scroll bar) are held in one colour.
//
// The engine keeps a viewport cursor: where the reference frame's content sits in the stitched rows. Only
// rows outside the stitched range are ever added, so scrolling back over rows already taken adds nothing,
// and after an undo the next push starts right where the stitched rows end (rows it needs that are no
// longer on screen come from the reference frame), so there is never a gap or a duplicate.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "longshot/engine/row_signature.h"
#include "longshot/engine/row_store.h"
#include "longshot/frame_source.h"
#include "output/rgba_image.h"

namespace velmora {

// Where the engine writes what it decided; the session writes the log file and the dumps, the
// velmora-stitch tool prints the lines, tests record them.
class LongshotDiagnostics {
  public:
    virtual ~LongshotDiagnostics() = default;
    virtual void log(std::string_view line) = 0;
    virtual bool dumps_enabled() const { return false; }
    virtual void dump(std::string_view /*tag*/, std::span<const std::uint8_t> /*reference*/,
                      std::span<const std::uint8_t> /*current*/, std::uint32_t /*width*/,
                      std::uint32_t /*height*/) {}
    virtual void first_frame(std::span<const std::uint8_t> /*frame*/, std::uint32_t /*width*/,
                             std::uint32_t /*height*/) {}
    // Every frame grabbed and every undo, in order (the replay recording).
    virtual void frame_grabbed(std::span<const std::uint8_t> /*frame*/, std::uint32_t /*width*/,
                               std::uint32_t /*height*/) {}
    virtual void undone() {}
};

struct PushRecord {
    bool at_top = false;
    std::uint32_t rows = 0;
};

inline constexpr float kLongshotThreshold = 0.6f;
inline constexpr std::uint32_t kMinFixedRows = 8;
// The canvas limit: no side of the result may exceed it, fixed rows included.
inline constexpr std::uint32_t kLongshotRowLimit = 32767;
// Grab errors in a row after which the engine stops grabbing and the session ends with what it has.
inline constexpr std::uint32_t kMaxGrabFailures = 5;

// `longshot_max_height` bounded to [frame height, 32,767], computed in 64 bits.
std::uint32_t bounded_max_rows(std::uint64_t configured, std::uint32_t frame_height);

class LongshotEngine {
  public:
    // A region of width x height pixels. `diagnostics` may be null and must outlive the engine.
    LongshotEngine(std::uint32_t width, std::uint32_t height, std::uint64_t max_height,
                   std::unique_ptr<FrameSource> source, LongshotDiagnostics* diagnostics);

    // One tick: true when the engine was running (neither finished nor stopped) at entry.
    bool step();
    // Removes the rows of the last push; nothing without one.
    void undo();

    void set_finished(bool on) { finished_ = on; }
    void set_stopped() { stopped_ = true; }
    bool finished() const { return finished_; }
    bool stopped() const { return stopped_; }
    // The engine gave up after kMaxGrabFailures grab errors in a row (it is finished then); the last
    // error text.
    bool ended_by_grab_errors() const { return ended_by_grab_errors_; }
    const std::string& last_grab_error() const { return last_grab_error_; }

    std::uint32_t width() const { return width_; }
    std::uint32_t frame_height() const { return height_; }
    std::uint32_t fixed_top() const { return fixed_top_; }
    std::uint32_t fixed_bottom() const { return fixed_bottom_; }
    std::uint32_t rows() const { return static_cast<std::uint32_t>(store_.size()); }
    std::uint32_t max_rows() const { return max_rows_; }
    // Fixed top rows + stitched rows + fixed bottom rows.
    std::uint32_t total_rows() const { return fixed_top_ + rows() + fixed_bottom_; }
    // Row i of that sequence (i < total_rows()), width x 4 RGBA bytes.
    const std::uint8_t* stitched_row(std::uint32_t i) const;
    // Changes whenever the stitched sequence changes (a push, an undo, the fixed rows cut).
    std::uint64_t revision() const { return revision_; }

    bool has_push_record() const { return !pushes_.empty(); }
    std::uint32_t locate_failures() const { return locate_failures_; }
    std::uint32_t high_change_count() const { return high_change_; }
    std::span<const StickyRange> sticky_ranges() const { return sticky_; }
    // The memory the stitched rows hold (their blocks and the fixed rows), for the memory figures.
    std::size_t allocated_bytes() const {
        return store_.allocated_bytes() + fixed_top_pixels_.capacity() + fixed_bottom_pixels_.capacity();
    }
    // Where the reference frame's content starts in the stitched rows (may lie outside them after undo).
    std::int64_t view_top() const { return view_top_; }

    // The result: fixed top rows, stitched rows, fixed bottom rows, width = the engine's width. The rows
    // are moved out (the engine is empty afterwards), so the image never exists twice. "Canvas is empty"
    // without rows, "Canvas to pixmap failed" when the image cannot be made.
    Result<StraightRgbaImage> take_result();

  private:
    Result<std::vector<std::uint8_t>> grab_frame();
    LocateResult locate(const std::vector<RowSignature>& current);
    void push_moved(std::int32_t offset, const std::vector<std::uint8_t>& current);
    void consider_sticky(std::int32_t offset, const std::vector<std::uint8_t>& current);
    void log(std::string_view line);

    RowStore store_;
    std::uint32_t width_;
    std::vector<std::uint8_t> reference_;
    std::vector<RowSignature> reference_sigs_;
    std::vector<StickyRange> sticky_;
    std::vector<std::uint8_t> fixed_top_pixels_;
    std::vector<std::uint8_t> fixed_bottom_pixels_;
    std::vector<PushRecord> pushes_;
    std::optional<std::vector<std::uint8_t>> pending_first_;
    float threshold_ = kLongshotThreshold;
    std::uint32_t fixed_top_ = 0;
    std::uint32_t fixed_bottom_ = 0;
    std::uint32_t max_rows_;
    std::uint32_t high_change_ = 0;
    std::uint32_t step_counter_ = 0;
    bool fixed_settled_ = false;
    std::uint8_t sticky_attempts_ = 0;
    std::unique_ptr<FrameSource> source_;
    std::uint32_t height_;
    std::uint32_t locate_failures_ = 0;
    std::uint32_t capture_counter_ = 0;
    bool first_taken_ = false;
    bool finished_ = false;
    bool stopped_ = false;

    std::int64_t view_top_ = 0;
    std::uint64_t revision_ = 0;
    std::uint32_t grab_failures_ = 0;
    bool ended_by_grab_errors_ = false;
    std::string last_grab_error_;
    LongshotDiagnostics* diagnostics_;
};

// The held-still columns of a push from `reference` to `current` (both width x h RGBA frames), looking at
// rows [fixed_top, h - fixed_bottom): runs of at least 8 columns that barely change while their own
// content varies, each with its most frequent colour. None when they would cover more than half the width.
std::vector<StickyRange> find_sticky_ranges(std::span<const std::uint8_t> reference,
                                            std::span<const std::uint8_t> current, std::uint32_t width,
                                            std::uint32_t h, std::uint32_t fixed_top,
                                            std::uint32_t fixed_bottom);

}  // namespace velmora

// longshot_engine.cpp: the engine's step, its pushes with the viewport cursor, undo, the still columns
// and the hand-over of the result.
#include "longshot/engine/longshot_engine.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "longshot/longshot_log.h"

namespace velmora {
namespace {

// One pixel's RGBA bytes as a little-endian word (R in the low byte).
std::uint32_t load_px(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
    return v;
}

constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// Gives freed row blocks back to the system now. Windows' heap returns blocks this large at once;
// glibc's raises its mapping threshold as frames come and go and then keeps freed blocks in its heap,
// so it is asked to trim.
void return_freed_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

std::uint32_t bounded_max_rows(std::uint64_t configured, std::uint32_t frame_height) {
    const std::uint64_t lo = std::min<std::uint64_t>(frame_height, kLongshotRowLimit);
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(configured, lo, kLongshotRowLimit));
}

LongshotEngine::LongshotEngine(std::uint32_t width, std::uint32_t height, std::uint64_t max_height,
                               std::unique_ptr<FrameSource> source, LongshotDiagnostics* diagnostics)
    : store_(width),
      width_(width),
      max_rows_(bounded_max_rows(max_height, height)),
      source_(std::move(source)),
      height_(height),
      diagnostics_(diagnostics) {}

void LongshotEngine::log(std::string_view line) {
    if (diagnostics_) diagnostics_->log(line);
}

Result<std::vector<std::uint8_t>> LongshotEngine::grab_frame() {
    if (!source_) return fail("No frame source");
    Result<std::vector<std::uint8_t>> frame = source_->grab();
    if (!frame) return frame;
    if (frame->size() != std::uint64_t{width_} * height_ * 4) return fail("Frame size mismatch");
    ++capture_counter_;
    log(fmt::format("capture#{} hash={:016x}", capture_counter_, frame_sample_hash(*frame)));
    if (diagnostics_) {
        if (diagnostics_->dumps_enabled() && !first_taken_ && width_ > 0 && height_ > 0)
            diagnostics_->first_frame(*frame, width_, height_);
        diagnostics_->frame_grabbed(*frame, width_, height_);
    }
    return frame;
}

LocateResult LongshotEngine::locate(const std::vector<RowSignature>& current) {
    const std::uint32_t h = height_;
    if (fixed_settled_)
        return locate_scroll_offset(reference_sigs_, current, h, fixed_top_, fixed_bottom_, threshold_);

    std::uint32_t leading = 0, trailing = 0;
    if (reference_sigs_.size() >= h && current.size() >= h) {
        while (leading < h && rows_match(reference_sigs_[leading], current[leading])) ++leading;
        while (trailing < h && rows_match(reference_sigs_[h - 1 - trailing], current[h - 1 - trailing]))
            ++trailing;
    }
    const std::uint32_t t = leading >= kMinFixedRows ? leading : 0;
    std::uint32_t b = trailing;
    if (t + b > h) b = h - t;
    if (b < kMinFixedRows) b = 0;
    if (t <= h / 3 && b <= h / 3 && (t != 0 || b != 0) && t + b < h) {
        const LocateResult l = locate_scroll_offset(reference_sigs_, current, h, t, b, threshold_);
        if (l.confident && l.offset != 0) {
            // Cut once: the header and footer leave the stitched rows and are kept apart.
            const std::size_t rb = store_.row_bytes();
            fixed_top_pixels_.assign(reference_.begin(), reference_.begin() + t * rb);
            fixed_bottom_pixels_.assign(reference_.end() - b * rb, reference_.end());
            if (t > 0) store_.pop_front_rows(t);
            if (b > 0) store_.pop_back_rows(b);
            fixed_top_ = t;
            fixed_bottom_ = b;
            fixed_settled_ = true;
            ++revision_;
            return l;
        }
    }
    const LocateResult l = locate_scroll_offset(reference_sigs_, current, h, 0, 0, threshold_);
    if (l.confident && l.offset != 0) fixed_settled_ = true;
    return l;
}

bool LongshotEngine::step() {
    if (finished_ || stopped_) return false;
    Result<std::vector<std::uint8_t>> grabbed = grab_frame();
    if (!grabbed) {
        // A transient error (a display change, a locked desktop) is one failed tick; only a run of them
        // ends the stitching, and what was stitched is kept.
        last_grab_error_ = grabbed.error();
        log(fmt::format("capture failed: {}", grabbed.error()));
        if (++grab_failures_ >= kMaxGrabFailures) {
            finished_ = true;
            ended_by_grab_errors_ = true;
        }
        return true;
    }
    grab_failures_ = 0;
    std::vector<std::uint8_t> frame = std::move(*grabbed);
    const std::uint32_t h = height_;

    if (!first_taken_) {
        pending_first_ = std::move(frame);
        first_taken_ = true;
        return true;
    }
    if (pending_first_) {
        store_.push_frame_rows(*pending_first_, 0, h);
        reference_ = std::move(*pending_first_);
        reference_sigs_ = compute_row_signatures(reference_, width_, h);
        pending_first_.reset();
        view_top_ = 0;
        ++revision_;
    }

    ++step_counter_;
    std::vector<RowSignature> current = compute_row_signatures(frame, width_, h);
    const LocateResult l = locate(current);

    std::uint32_t changed = 0;
    if (reference_sigs_.size() >= h && current.size() >= h)
        for (std::uint32_t k = 0; k < h; ++k) changed += !rows_match(reference_sigs_[k], current[k]);
    const float f = (h == 0 || reference_sigs_.size() < h || current.size() < h)
                        ? 0.0f
                        : static_cast<float>(changed) / static_cast<float>(h);
    std::uint32_t info = 0;
    for (const RowSignature& s : reference_sigs_) info += s.differs;

    log(fmt::format(
        "push: offset={} start={} end={} confident={} fixed_top={} fixed_bottom={} info={} changed={:.0f}%",
        l.offset, l.start, l.end, l.confident, fixed_top_, fixed_bottom_, info, 100.0f * f));
    const bool dumps = diagnostics_ && diagnostics_->dumps_enabled();
    if (dumps && step_counter_ % 25 == 0) diagnostics_->dump("seq", reference_, frame, width_, h);
    if (f > 0.5f && l.confident && l.offset == 0) {
        log("still-but-changed: 画面在变但判无位移");
        if (dumps) diagnostics_->dump("still", reference_, frame, width_, h);
    }

    if (!l.confident) {
        if (dumps) diagnostics_->dump("failed", reference_, frame, width_, h);
        high_change_ = f > 0.3f ? high_change_ + 1 : 0;
        ++locate_failures_;
        log("failed: locate mismatch");
        return true;
    }
    high_change_ = 0;
    if (l.offset == 0) {
        locate_failures_ = 0;
        return true;
    }
    push_moved(l.offset, frame);
    reference_ = std::move(frame);
    reference_sigs_ = std::move(current);
    return true;
}

// The rows to add for a move of `offset`: only those outside the stitched range [0, rows), contiguous
// with it. The current frame's content covers [p, p + win) with p = view_top + offset; what lies between
// the stitched rows and the current frame (rows an undo removed) comes from the reference frame, whose
// content covers [view_top, view_top + win).
void LongshotEngine::push_moved(std::int32_t offset, const std::vector<std::uint8_t>& current) {
    const std::int64_t win = std::int64_t{height_} - fixed_top_ - fixed_bottom_;
    const std::int64_t rows = static_cast<std::int64_t>(store_.size());
    const std::int64_t v = view_top_;
    const std::int64_t p = v + offset;
    const std::int64_t top = fixed_top_;

    // Source pieces in frame rows [begin, end), in the order they join the stitched rows.
    struct Piece {
        const std::vector<std::uint8_t>* frame;
        std::int64_t begin, end;
    };
    std::vector<Piece> pieces;
    std::int64_t n = 0;
    const bool at_top = offset < 0;
    if (!at_top && p + win > rows && rows >= v) {
        // Downwards: [rows, p) from the reference, then [max(rows, p), p + win) from the current frame.
        if (rows < p) pieces.push_back({&reference_, top + (rows - v), top + (p - v)});
        const std::int64_t from = std::max(rows, p);
        pieces.push_back({&current, top + (from - p), top + win});
        n = p + win - rows;
    } else if (at_top && p < 0 && v + win >= 0) {
        // Upwards, nearest the stitched rows first: [p + win, 0) from the reference, then [p, min(0, p +
        // win)) from the current frame.
        if (p + win < 0) pieces.push_back({&reference_, top + (p + win - v), top + (0 - v)});
        pieces.push_back({&current, top, top + (std::min<std::int64_t>(0, p + win) - p)});
        n = -p;
    }

    if (n > 0) {
        const std::uint64_t after = static_cast<std::uint64_t>(rows + n);
        if (after > max_rows_ || after + fixed_top_ + fixed_bottom_ > kLongshotRowLimit) {
            finished_ = true;  // the height limit: nothing of this push is taken
        } else {
            consider_sticky(offset, current);
            std::size_t added = 0;
            for (const Piece& piece : pieces) {
                const auto b = static_cast<std::size_t>(piece.begin), e = static_cast<std::size_t>(piece.end);
                added += at_top ? store_.push_frame_rows_front(*piece.frame, b, e, sticky_)
                                : store_.push_frame_rows(*piece.frame, b, e, sticky_);
            }
            if (added > 0) {
                pushes_.push_back({at_top, static_cast<std::uint32_t>(added)});
                ++revision_;
                log(fmt::format("appended +{}, total {}", added, total_rows()));
            }
            if (at_top) {
                view_top_ = p + static_cast<std::int64_t>(added);
                locate_failures_ = 0;
                return;
            }
        }
    }
    view_top_ = p;
    locate_failures_ = 0;
}

// Small moves say too little about which columns stay put: only pushes of 16 rows or more look.
void LongshotEngine::consider_sticky(std::int32_t offset, const std::vector<std::uint8_t>& current) {
    if (offset > -16 && offset < 16) return;
    if (!sticky_.empty() || sticky_attempts_ >= 3) return;
    ++sticky_attempts_;
    sticky_ = find_sticky_ranges(reference_, current, width_, height_, fixed_top_, fixed_bottom_);
}

void LongshotEngine::undo() {
    if (pushes_.empty()) return;
    const PushRecord last = pushes_.back();
    pushes_.pop_back();
    if (last.at_top) {
        store_.pop_front_rows(last.rows);
        view_top_ -= last.rows;
    } else {
        store_.pop_back_rows(last.rows);
    }
    locate_failures_ = 0;
    ++revision_;
    if (diagnostics_) diagnostics_->undone();
}

const std::uint8_t* LongshotEngine::stitched_row(std::uint32_t i) const {
    const std::size_t rb = store_.row_bytes();
    if (i < fixed_top_) return fixed_top_pixels_.data() + std::size_t{i} * rb;
    i -= fixed_top_;
    if (i < store_.size()) return store_.row(i);
    i -= static_cast<std::uint32_t>(store_.size());
    return fixed_bottom_pixels_.data() + std::size_t{i} * rb;
}

Result<StraightRgbaImage> LongshotEngine::take_result() {
    // Done right after the first grab: that frame is the result rather than nothing.
    if (store_.empty() && pending_first_) {
        store_.push_frame_rows(*pending_first_, 0, height_);
        pending_first_.reset();
    }
    const std::uint64_t total = total_rows();
    if (total == 0 || width_ == 0) return fail("Canvas is empty");
    if (total > kLongshotRowLimit) return fail("Canvas to pixmap failed");
    const std::size_t rb = store_.row_bytes();
    std::vector<std::uint8_t> pixels;
    try {
        pixels.reserve(static_cast<std::size_t>(total) * rb);
    } catch (const std::bad_alloc&) {
        return fail("Canvas to pixmap failed");
    }
    // Reserved memory is only touched as rows arrive, and the store's blocks go back as they are
    // emptied, so the peak stays near one copy of the image.
    pixels.insert(pixels.end(), fixed_top_pixels_.begin(), fixed_top_pixels_.end());
    const std::size_t trim_every = store_.block_rows() * 16;
    for (std::size_t n = 1; !store_.empty(); ++n) {
        const std::uint8_t* r = store_.row(0);
        pixels.insert(pixels.end(), r, r + rb);
        store_.pop_front_rows(1);
        if (n % trim_every == 0) return_freed_memory();
    }
    pixels.insert(pixels.end(), fixed_bottom_pixels_.begin(), fixed_bottom_pixels_.end());
    fixed_top_pixels_.clear();
    fixed_bottom_pixels_.clear();
    fixed_top_ = fixed_bottom_ = 0;
    pushes_.clear();
    ++revision_;
    Result<StraightRgbaImage> image =
        StraightRgbaImage::from_rgba(std::move(pixels), width_, static_cast<std::uint32_t>(total));
    if (!image) return fail("Canvas to pixmap failed");
    return image;
}

std::vector<StickyRange> find_sticky_ranges(std::span<const std::uint8_t> reference,
                                            std::span<const std::uint8_t> current, std::uint32_t width,
                                            std::uint32_t h, std::uint32_t fixed_top,
                                            std::uint32_t fixed_bottom) {
    const std::uint32_t x0 = fixed_top;
    const std::uint32_t y1 = h > fixed_bottom ? h - fixed_bottom : 0;
    const std::uint64_t need = std::uint64_t{width} * h * 4;
    if (x0 >= y1 || width == 0 || reference.size() < need || current.size() < need) return {};
    const std::uint32_t limit = std::max<std::uint32_t>(2, (y1 - x0) / 50);
    const std::size_t rb = std::size_t{width} * 4;

    std::vector<std::uint32_t> changes(width, 0);
    std::vector<std::uint8_t> varies(width, 0);
    // Only columns that can still be held still are followed: on scrolling content nearly every column
    // passes the change limit within a few dozen rows, and the pass then only walks what is left.
    std::vector<std::uint32_t> candidates(width);
    for (std::uint32_t c = 0; c < width; ++c) candidates[c] = c;
    const std::uint8_t* first_row = current.data() + std::size_t{x0} * rb;
    for (std::uint32_t y = x0; y < y1 && !candidates.empty(); ++y) {
        const std::uint8_t* cur = current.data() + std::size_t{y} * rb;
        const std::uint8_t* ref = reference.data() + std::size_t{y} * rb;
        std::size_t kept = 0;
        for (const std::uint32_t c : candidates) {
            const std::uint32_t pc = load_px(cur + c * 4);
            changes[c] += pc != load_px(ref + c * 4);
            varies[c] |= pc != load_px(first_row + c * 4);
            if (changes[c] <= limit) candidates[kept++] = c;
        }
        candidates.resize(kept);
    }
    std::vector<StickyRange> ranges;
    std::uint64_t covered = 0;
    for (std::uint32_t c = 0; c < width;) {
        if (!(changes[c] <= limit && varies[c])) {
            ++c;
            continue;
        }
        std::uint32_t e = c;
        while (e < width && changes[e] <= limit && varies[e]) ++e;
        if (e - c >= 8) {
            ranges.push_back({c, e, 0});
            covered += e - c;
        }
        c = e;
    }
    if (2 * covered > width) return {};

    for (StickyRange& r : ranges) {
        struct Seen {
            std::uint32_t value;
            std::uint32_t count;
        };
        std::vector<Seen> seen;
        bool overflow = false;
        for (std::uint32_t y = x0; y < y1 && !overflow; ++y) {
            const std::uint8_t* cur = current.data() + std::size_t{y} * rb;
            for (std::uint32_t c = r.first; c < r.end; ++c) {
                const std::uint32_t v = load_px(cur + c * 4);
                auto it = std::find_if(seen.begin(), seen.end(), [v](const Seen& s) { return s.value == v; });
                if (it != seen.end()) {
                    ++it->count;
                } else if (seen.size() == 8) {
                    overflow = true;
                    break;
                } else {
                    seen.push_back({v, 1});
                }
            }
        }
        if (!overflow && !seen.empty()) {
            const Seen* best = &seen.front();
            for (const Seen& s : seen)
                if (s.count > best->count) best = &s;
            r.color = best->value;
        } else {
            const std::uint32_t col = r.end < width ? r.end : (r.first > 0 ? r.first - 1 : 0);
            const std::size_t at = std::size_t{x0} * rb + std::size_t{col} * 4;
            r.color = at + 4 <= current.size() ? load_px(current.data() + at) : kOpaqueBlack;
        }
    }
    return ranges;
}

}  // namespace velmora

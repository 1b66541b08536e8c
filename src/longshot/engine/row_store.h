// row_store.h: `RowStore`, the stitched rows of a long screenshot: a double-ended sequence of equal-width
// RGBA rows that grows at either end, and the column painting that holds still columns (a scroll bar)
// in place while the content around them scrolls.
//
// Rows live in blocks of about 1 MiB, so a 30,000-row result costs little more than its own pixels, and
// every block that is emptied goes back to the system at once (blocks that size are mapped, not kept in
// the heap's free lists): handing the rows over to the result image never holds two copies of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace velmora {

// A run of columns [first, end) painted in one colour in every pushed row; `color` is one pixel's RGBA
// bytes as a little-endian word (R in the low byte).
struct StickyRange {
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    std::uint32_t color = 0;
    bool operator==(const StickyRange&) const = default;
};

class RowStore {
  public:
    explicit RowStore(std::uint32_t width = 0);
    RowStore(RowStore&&) noexcept = default;
    RowStore& operator=(RowStore&&) noexcept = default;

    std::uint32_t width() const { return width_; }
    std::size_t row_bytes() const { return std::size_t{width_} * 4; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Row i from the top; i < size().
    const std::uint8_t* row(std::size_t i) const;
    std::uint8_t* row(std::size_t i);

    // Copies of rows [start, end) of `frame` (RGBA, width x 4 bytes per row) at the back in ascending
    // order; only rows that lie wholly inside the frame bytes. With ranges, each copied row is painted
    // with them. Returns the number of rows added.
    std::size_t push_frame_rows(std::span<const std::uint8_t> frame, std::size_t start, std::size_t end,
                                std::span<const StickyRange> ranges = {});
    // The same rows at the front, last row first, so the store stays in top-to-bottom order.
    std::size_t push_frame_rows_front(std::span<const std::uint8_t> frame, std::size_t start, std::size_t end,
                                      std::span<const StickyRange> ranges = {});
    // Remove up to n rows; the number removed.
    std::size_t pop_front_rows(std::size_t n);
    std::size_t pop_back_rows(std::size_t n);
    // Copies of every row of another store of the same width at the back.
    void append_all_rows(const RowStore& other);

    // The bytes this store has taken from the system for rows (the blocks), for the memory figures.
    std::size_t allocated_bytes() const { return blocks_.size() * block_rows_ * row_bytes(); }
    std::size_t block_rows() const { return block_rows_; }

  private:
    std::uint8_t* new_back_row();
    std::uint8_t* new_front_row();

    std::uint32_t width_ = 0;
    std::size_t block_rows_ = 1;
    std::deque<std::unique_ptr<std::uint8_t[]>> blocks_;
    std::size_t front_ = 0;  // unused rows at the start of the first block
    std::size_t count_ = 0;
};

// Sets every pixel of every range's columns in one row (width pixels) to the range's colour; columns past
// the row are left alone.
void paint_sticky_columns(std::span<std::uint8_t> row, std::span<const StickyRange> ranges);

}  // namespace velmora

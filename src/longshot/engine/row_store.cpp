// row_store.cpp: the block deque behind RowStore.
#include "longshot/engine/row_store.h"

#include <algorithm>
#include <cstring>

namespace velmora {
namespace {

// Target size of one block. A row 1920 pixels wide takes 7680 bytes, so a block holds 1048576 /
// 7680 = 136 rows.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// Rows wider than 32768 pixels would fit fewer than 8 to a block, so for them the block grows past
// 1 MiB instead.
constexpr std::size_t kMinBlockRows = 8;

}  // namespace

RowStore::RowStore(std::uint32_t width) : width_(width) {
    const std::size_t rb = row_bytes();
    // Width 0 has no row size to divide by; the minimum keeps `block_rows_` non-zero for the
    // divisions in `row`.
    block_rows_ = rb == 0 ? kMinBlockRows : std::max(kMinBlockRows, kBlockBytes / rb);
}

const std::uint8_t* RowStore::row(std::size_t i) const {
    // Slots are counted from the start of the first block. With 136 rows per block and `front_`
    // 130, row 10 is slot 140: block 1, row 4.
    const std::size_t at = front_ + i;
    return blocks_[at / block_rows_].get() + (at % block_rows_) * row_bytes();
}

std::uint8_t* RowStore::row(std::size_t i) {
    const std::size_t at = front_ + i;
    return blocks_[at / block_rows_].get() + (at % block_rows_) * row_bytes();
}

std::uint8_t* RowStore::new_back_row() {
    // `front_ + count_` is the slot after the last row; when it equals the capacity, the last
    // block is full.
    if (front_ + count_ == blocks_.size() * block_rows_)
        blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(block_rows_ * row_bytes()));
    ++count_;
    return row(count_ - 1);
}

std::uint8_t* RowStore::new_front_row() {
    if (front_ == 0) {
        blocks_.push_front(std::make_unique_for_overwrite<std::uint8_t[]>(block_rows_ * row_bytes()));
        // All slots of the new first block are unused, so the decrement below takes its last one,
        // directly above the old top row.
        front_ = block_rows_;
    }
    --front_;
    ++count_;
    return row(0);
}

std::size_t RowStore::push_frame_rows(std::span<const std::uint8_t> frame, std::size_t start, std::size_t end,
                                      std::span<const StickyRange> ranges) {
    const std::size_t rb = row_bytes();
    if (rb == 0) return 0;
    end = std::min(end, frame.size() / rb);
    std::size_t added = 0;
    for (std::size_t r = start; r < end; ++r, ++added) {
        std::uint8_t* dst = new_back_row();
        std::memcpy(dst, frame.data() + r * rb, rb);
        if (!ranges.empty()) paint_sticky_columns({dst, rb}, ranges);
    }
    return added;
}

std::size_t RowStore::push_frame_rows_front(std::span<const std::uint8_t> frame, std::size_t start,
                                            std::size_t end, std::span<const StickyRange> ranges) {
    const std::size_t rb = row_bytes();
    if (rb == 0) return 0;
    end = std::min(end, frame.size() / rb);
    std::size_t added = 0;
    // Each row lands above the one before, so rows 5 to 7 go in as 7, 6, 5 and read 5, 6, 7 from
    // the top.
    for (std::size_t r = end; r > start; --r, ++added) {
        std::uint8_t* dst = new_front_row();
        std::memcpy(dst, frame.data() + (r - 1) * rb, rb);
        if (!ranges.empty()) paint_sticky_columns({dst, rb}, ranges);
    }
    return added;
}

std::size_t RowStore::pop_front_rows(std::size_t n) {
    n = std::min(n, count_);
    front_ += n;
    count_ -= n;
    // Dropping a block renumbers the slots: `front_` 140 with 136 rows per block frees one block
    // and leaves 4.
    while (front_ >= block_rows_ && !blocks_.empty()) {
        blocks_.pop_front();
        front_ -= block_rows_;
    }
    if (count_ == 0) {
        // An emptied store gives up its partly used block too and starts again at slot 0.
        blocks_.clear();
        front_ = 0;
    }
    return n;
}

std::size_t RowStore::pop_back_rows(std::size_t n) {
    n = std::min(n, count_);
    count_ -= n;
    // The unused front slots count as used here, since the rows behind them keep their places; a
    // block goes once it lies wholly past this point.
    const std::size_t used = front_ + count_;
    while (blocks_.size() * block_rows_ >= used + block_rows_ && !blocks_.empty()) blocks_.pop_back();
    if (count_ == 0) {
        blocks_.clear();
        front_ = 0;
    }
    return n;
}

void RowStore::append_all_rows(const RowStore& other) {
    if (other.width_ != width_) return;
    for (std::size_t i = 0; i < other.size(); ++i) std::memcpy(new_back_row(), other.row(i), row_bytes());
}

void paint_sticky_columns(std::span<std::uint8_t> row, std::span<const StickyRange> ranges) {
    const std::size_t pixels = row.size() / 4;
    for (const StickyRange& r : ranges) {
        std::uint8_t px[4];
        // Low byte first: 0xFF0000FF becomes the bytes FF 00 00 FF, opaque red.
        for (int k = 0; k < 4; ++k) px[k] = static_cast<std::uint8_t>(r.color >> (8 * k));
        for (std::size_t c = r.first; c < r.end && c < pixels; ++c) std::memcpy(row.data() + c * 4, px, 4);
    }
}

}  // namespace velmora

// text_cache.h: the small, bounded memory the text engines keep of recent work (layouts of a text in a
// style and wrap, the rasterised coverage of a drawing), so that the several calls one frame makes for
// one string share one layout. Safe from any thread; entries are shared, so an entry in use outlives
// its eviction.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "render/text.h"

namespace velmora {

// What a layout depends on: the exact text, style and wrap, and the UI language (a family that is not
// a UI family falls back in the current language's order).
struct TextLayoutKey {
    std::string text;
    TextStyle style;
    std::optional<float> wrap;
    UiLanguage language = UiLanguage::En;
    bool operator==(const TextLayoutKey&) const = default;
};

// The most recently used values first; at most `max_entries` of them and `max_bytes` of their counted
// size. A value larger than `max_bytes` is never kept; a bound of 0 keeps nothing.
template <typename Key, typename Value>
class RecentCache {
  public:
    RecentCache(std::size_t max_entries, std::size_t max_bytes)
        : max_entries_(max_entries), max_bytes_(max_bytes) {}

    std::shared_ptr<const Value> find(const Key& key) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (!(it->key == key)) continue;
            if (it != entries_.begin()) entries_.splice(entries_.begin(), entries_, it);
            return entries_.front().value;
        }
        return nullptr;
    }

    // Keeps the value (replacing one under the same key) unless it alone exceeds the bounds.
    void insert(Key key, std::shared_ptr<const Value> value, std::size_t bytes) {
        if (!value || max_entries_ == 0 || bytes > max_bytes_) return;
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->key == key) {
                bytes_ -= it->bytes;
                entries_.erase(it);
                break;
            }
        }
        entries_.push_front(Entry{std::move(key), std::move(value), bytes});
        bytes_ += bytes;
        while (entries_.size() > max_entries_ || bytes_ > max_bytes_) {
            bytes_ -= entries_.back().bytes;
            entries_.pop_back();
        }
    }

    bool enabled() const { return max_entries_ > 0 && max_bytes_ > 0; }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }
    std::size_t bytes() const {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

  private:
    struct Entry {
        Key key;
        std::shared_ptr<const Value> value;
        std::size_t bytes;
    };
    const std::size_t max_entries_;
    const std::size_t max_bytes_;
    mutable std::mutex mutex_;
    std::list<Entry> entries_;
    std::size_t bytes_ = 0;
};

}  // namespace velmora

// snap_fakes.h: recorded window lists and element trees for the snapping tests and benchmarks: a platform
// that answers from a list of windows (topmost first) and keeps the worker's channel end, and an element
// tree built from nested rectangles.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "overlay/snap/control_walk.h"
#include "overlay/snap/snap_platform.h"

namespace velmora::testing {

struct FakeWindow {
    WindowHandle handle = 0;
    std::optional<IRect> rect;   // none: GetWindowRect fails
    std::optional<IRect> frame;  // none: the DWM query fails
    bool visible = true;
    bool minimised = false;
    bool click_through = false;
    bool cloaked = false;
    std::string class_name = "Window";
};

class FakeSnapPlatform final : public SnapPlatform {
  public:
    std::vector<FakeWindow> windows;  // topmost first
    std::optional<IPoint> cursor;
    bool worker_starts = true;
    int worker_starts_asked = 0;
    std::optional<ControlSnapReceiver> receiver;
    std::shared_ptr<ControlSnapReplySlot> slot;
    int attribute_queries = 0;  // every query after the window list

    void top_level_windows(std::vector<WindowHandle>& out) override {
        index_.clear();
        for (std::size_t i = 0; i < windows.size(); ++i) {
            out.push_back(windows[i].handle);
            index_.emplace(windows[i].handle, i);
        }
    }
    std::optional<IRect> window_rect(WindowHandle h) override {
        const FakeWindow* w = find(h);
        return w ? w->rect : std::nullopt;
    }
    bool visible(WindowHandle h) override { return find(h)->visible; }
    bool minimised(WindowHandle h) override { return find(h)->minimised; }
    bool click_through(WindowHandle h) override { return find(h)->click_through; }
    bool cloaked(WindowHandle h) override { return find(h)->cloaked; }
    std::string class_name(WindowHandle h) override { return find(h)->class_name; }
    std::optional<IRect> frame_bounds(WindowHandle h) override { return find(h)->frame; }
    std::optional<IPoint> cursor_pos() override { return cursor; }
    bool start_uia_worker(ControlSnapReceiver r, std::shared_ptr<ControlSnapReplySlot> s) override {
        ++worker_starts_asked;
        if (!worker_starts) return false;
        receiver.emplace(std::move(r));
        slot = std::move(s);
        return true;
    }

  private:
    // Looked up by handle, so a benchmark over the list measures the walk and not the fake.
    const FakeWindow* find(WindowHandle h) {
        ++attribute_queries;
        const auto it = index_.find(h);
        return it == index_.end() ? nullptr : &windows[it->second];
    }
    std::unordered_map<WindowHandle, std::size_t> index_;
};

// A window of the plain kind: its frame is its rectangle.
inline FakeWindow plain_window(WindowHandle h, IRect r) { return FakeWindow{h, r, r}; }

// An element tree: node 0 is the root; every node lists its children in sibling order.
class FakeTree final : public AutomationTree {
  public:
    struct Element {
        std::optional<IRect> rect;
        std::vector<std::size_t> children;
    };
    std::vector<Element> elements{Element{}};
    std::optional<IRect> client;
    bool has_root = true;
    int bounds_read = 0;
    int live_nodes = 0;  // nodes handed out and not yet released

    std::size_t add(std::size_t parent, std::optional<IRect> rect) {
        elements.push_back({rect, {}});
        elements[parent].children.push_back(elements.size() - 1);
        return elements.size() - 1;
    }

    std::unique_ptr<AutomationNode> root(WindowHandle) override {
        if (!has_root) return nullptr;
        return node(0, 0, 0);
    }
    std::unique_ptr<AutomationNode> first_child(AutomationNode& n) override {
        const auto& self = static_cast<Node&>(n);
        if (elements[self.index].children.empty()) return nullptr;
        return node(elements[self.index].children.front(), self.index, 0);
    }
    std::unique_ptr<AutomationNode> next_sibling(AutomationNode& n) override {
        const auto& self = static_cast<Node&>(n);
        if (self.index == 0) return nullptr;
        const auto& siblings = elements[self.parent].children;
        if (self.position + 1 >= siblings.size()) return nullptr;
        return node(siblings[self.position + 1], self.parent, self.position + 1);
    }
    std::optional<IRect> bounds(AutomationNode& n) override {
        ++bounds_read;
        return elements[static_cast<Node&>(n).index].rect;
    }
    std::optional<IRect> client_rect(WindowHandle) override { return client; }

  private:
    struct Node final : AutomationNode {
        Node(FakeTree& t, std::size_t i, std::size_t p, std::size_t pos)
            : tree(t), index(i), parent(p), position(pos) {
            ++tree.live_nodes;
        }
        ~Node() override { --tree.live_nodes; }
        FakeTree& tree;
        std::size_t index, parent, position;
    };
    std::unique_ptr<AutomationNode> node(std::size_t i, std::size_t parent, std::size_t pos) {
        return std::make_unique<Node>(*this, i, parent, pos);
    }
};

}  // namespace velmora::testing

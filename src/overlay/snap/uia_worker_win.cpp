// uia_worker_win.cpp: the element tree of UI Automation behind the portable descent: one cache request
// with the five properties the walk reads, the control view, and cached rectangles only.
#include "overlay/snap/uia_worker_win.h"

#include <fmt/format.h>

#include <climits>
#include <cmath>

#include "app/app_messages.h"
#include "capture/hdr/com_ptr_win.h"
#include "common/debug_log.h"
#include "common/num.h"
#include "overlay/snap/control_walk.h"
#include "overlay/snap/uia_client_win.h"

namespace velmora {

namespace {

using namespace uia;

// Answers control requests from live UI Automation objects. The set-up creates the automation
// object, then a cache request and a tree walker from it, and wraps references to the three in one
// tree; the serving loop calls into that tree for nodes and rectangles. A failed call turns into a
// null node or an empty optional, so the walk sees no HRESULT. The tree owns none of the three
// objects, so they have to outlive it.
std::string hr_text(HRESULT hr) { return fmt::format("{:#x}", static_cast<std::uint32_t>(hr)); }

struct UiaNode final : AutomationNode {
    // Checked before a node is handed out, so the other methods use it without a null test.
    ComPtr<IUIAutomationElement> element;
};

class UiaTree final : public AutomationTree {
  public:
    UiaTree(IUIAutomation& automation, IUIAutomationTreeWalker& walker, IUIAutomationCacheRequest& cache)
        : automation_(automation), walker_(walker), cache_(cache) {}

    std::unique_ptr<AutomationNode> root(WindowHandle window) override {
        auto node = std::make_unique<UiaNode>();
        const HRESULT hr = automation_.ElementFromHandleBuildCache(reinterpret_cast<UIA_HWND>(window),
                                                                   &cache_, node->element.put());
        if (FAILED(hr) || !node->element) return nullptr;
        return node;
    }
    std::unique_ptr<AutomationNode> first_child(AutomationNode& n) override {
        auto node = std::make_unique<UiaNode>();
        // The cast is unchecked: n has to be a node that this tree made.
        const HRESULT hr = walker_.GetFirstChildElementBuildCache(static_cast<UiaNode&>(n).element.get(),
                                                                  &cache_, node->element.put());
        // An element without children gives success with a null element, so the HRESULT alone does
        // not tell whether there is a node.
        if (FAILED(hr) || !node->element) return nullptr;
        return node;
    }
    std::unique_ptr<AutomationNode> next_sibling(AutomationNode& n) override {
        auto node = std::make_unique<UiaNode>();
        const HRESULT hr = walker_.GetNextSiblingElementBuildCache(static_cast<UiaNode&>(n).element.get(),
                                                                   &cache_, node->element.put());
        if (FAILED(hr) || !node->element) return nullptr;
        return node;
    }
    // The cached bounding rectangle: an array of four doubles, left, top, width, height.
    std::optional<IRect> bounds(AutomationNode& n) override {
        VARIANT v;
        // Keeps the VariantClear below valid when the property read fails.
        VariantInit(&v);
        std::optional<IRect> out;
        if (SUCCEEDED(static_cast<UiaNode&>(n).element->GetCachedPropertyValue(
                UIA_BoundingRectanglePropertyId, &v)) &&
            v.vt == (VT_R8 | VT_ARRAY) && v.parray && SafeArrayGetDim(v.parray) == 1) {
            // These start values describe an empty array (-1 - 0 + 1 = 0), so the length test
            // fails if neither bound can be read.
            LONG lo = 0, hi = -1;
            SafeArrayGetLBound(v.parray, 1, &lo);
            SafeArrayGetUBound(v.parray, 1, &hi);
            double* d = nullptr;
            if (hi - lo + 1 >= 4 && SUCCEEDED(SafeArrayAccessData(v.parray, reinterpret_cast<void**>(&d)))) {
                // The edges are rounded, not the size. Left 10.4 and width 20.3 give x = 10 and a
                // right edge of 30.7, rounded to 31, so the width is 21; rounding 20.3 alone would
                // end the rectangle at 30.
                const int x = round_to<int>(d[0]), y = round_to<int>(d[1]);
                out = IRect{x, y, round_to<int>(d[0] + d[2]) - x, round_to<int>(d[1] + d[3]) - y};
                // A locked array cannot be destroyed, so this has to come before VariantClear,
                // which frees it.
                SafeArrayUnaccessData(v.parray);
            }
        }
        VariantClear(&v);
        return out;
    }
    std::optional<IRect> client_rect(WindowHandle window) override {
        const HWND hwnd = reinterpret_cast<HWND>(window);
        RECT r{};
        if (!GetClientRect(hwnd, &r)) return std::nullopt;
        // The corner is moved from client to screen coordinates, the space of UI Automation's
        // rectangles.
        POINT origin{r.left, r.top};
        if (!ClientToScreen(hwnd, &origin)) return std::nullopt;
        return IRect{origin.x, origin.y, r.right - r.left, r.bottom - r.top};
    }

  private:
    IUIAutomation& automation_;
    IUIAutomationTreeWalker& walker_;
    IUIAutomationCacheRequest& cache_;
};

}  // namespace

void run_uia_worker(ControlSnapReceiver receiver, std::shared_ptr<ControlSnapReplySlot> slot, HWND overlay) {
    // Never uninitialised: the thread ends right after, and COM is torn down with it.
    (void)CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ComPtr<IUIAutomation> automation;
    if (const HRESULT hr = CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IUIAutomation, automation.put_void());
        FAILED(hr) || !automation) {
        log_uia_debug(fmt::format("CoCreateInstance 失败：{}", hr_text(hr)));
        return;
    }
    ComPtr<IUIAutomationCacheRequest> cache;
    if (FAILED(automation->CreateCacheRequest(cache.put())) || !cache) {
        log_uia_debug("CreateCacheRequest 失败");
        return;
    }
    // A cached read of a property that was not requested fails, so one that the walk starts to
    // read has to be added here.
    for (const PROPERTYID p : {UIA_BoundingRectanglePropertyId, UIA_ControlTypePropertyId, UIA_NamePropertyId,
                               UIA_ClassNamePropertyId, UIA_ProcessIdPropertyId})
        (void)cache->AddProperty(p);
    (void)cache->put_AutomationElementMode(AutomationElementMode_Full);
    {
        // A cache request filters by the control view unless told otherwise; the true condition
        // leaves the choice of elements to the walker.
        ComPtr<IUIAutomationCondition> all;
        if (SUCCEEDED(automation->CreateTrueCondition(all.put())) && all)
            (void)cache->put_TreeFilter(all.get());
    }
    ComPtr<IUIAutomationTreeWalker> walker;
    if (const HRESULT hr = automation->get_ControlViewWalker(walker.put()); FAILED(hr) || !walker) {
        log_uia_debug(fmt::format("ControlViewWalker 失败：{}", hr_text(hr)));
        return;
    }
    // The first real request is faster once UI Automation has answered anything at all.
    {
        // The point lies far off the screen and the element is dropped: the call matters, not its
        // answer.
        ComPtr<IUIAutomationElement> warm;
        (void)automation->ElementFromPointBuildCache(POINT{LONG_MIN, LONG_MIN}, cache.get(), warm.put());
    }
    UiaTree tree(*automation.get(), *walker.get(), *cache.get());
    // The message carries no data, since the reply waits in the slot, and posting does not wait
    // for the overlay's thread.
    serve_control_requests(receiver, tree, *slot,
                           [overlay] { PostMessageW(overlay, WM_APP_CONTROL_SNAP_REPLY, 0, 0); });
}

}  // namespace velmora

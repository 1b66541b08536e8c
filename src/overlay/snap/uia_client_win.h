// uia_client_win.h: the UI Automation client interfaces the control-snapping worker calls, declared here
// from the public documentation because MinGW-w64's headers lack them. Each interface lists its methods
// in vtable order up to the last one the worker uses (a COM vtable may be declared as a prefix); a test
// compares names, order and interface ids with Wine's interface definitions, since a wrong slot would call
// the wrong method on Windows and nothing under Wine could show it.
#pragma once

#include <oaidl.h>
#include <unknwn.h>
#include <windows.h>

#include <cstdint>

namespace velmora::uia {

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" to a GUID at compile time, so each id is written once, in the
// form the documentation gives it.
consteval GUID guid(const char (&t)[37]) {
    // Takes both letter cases; whatever is neither a digit nor a lowercase letter is read as
    // uppercase, so the text must hold only hex digits where a field is read.
    const auto hex = [](char c) -> unsigned {
        return c >= '0' && c <= '9'   ? unsigned(c - '0')
               : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                                      : unsigned(c - 'A' + 10);
    };
    // Reads digits from the left, most significant first: for the text "aa" v goes 0, 10, then 10
    // * 16 + 10 = 170.
    const auto field = [&](int at, int digits) {
        std::uint64_t v = 0;
        for (int i = 0; i < digits; ++i) v = v * 16 + hex(t[at + i]);
        return v;
    };
    // The offsets step over the dashes at 8, 13, 18 and 23. The first three fields are stored as
    // whole numbers, while Data4 takes its bytes in text order.
    GUID g{};
    g.Data1 = static_cast<unsigned long>(field(0, 8));
    g.Data2 = static_cast<unsigned short>(field(9, 4));
    g.Data3 = static_cast<unsigned short>(field(14, 4));
    g.Data4[0] = static_cast<unsigned char>(field(19, 2));
    g.Data4[1] = static_cast<unsigned char>(field(21, 2));
    // Reads pairs at 24, 26 and so on up to 34, filling Data4[2] to Data4[7]. The last index
    // touched is 35, just before the terminator of the 37-character array.
    for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<unsigned char>(field(24 + 2 * i, 2));
    return g;
}

using PROPERTYID = int;
using PATTERNID = int;
using UIA_HWND = void*;

// Bit flags, so scopes combine: Subtree is 1 + 2 + 4, the element with its children and all deeper
// descendants. The fixed int type keeps the size that the COM calls expect.
enum TreeScope : int {
    TreeScope_Element = 1,
    TreeScope_Children = 2,
    TreeScope_Descendants = 4,
    TreeScope_Subtree = 7
};
// With None, returned elements carry only cached data and cannot be asked for current values; Full
// keeps a live reference to the UI element.
enum AutomationElementMode : int { AutomationElementMode_None = 0, AutomationElementMode_Full = 1 };

// The value comes as an array of four doubles in the order left, top, width, height, so the last
// two are sizes and not the right and bottom edges.
inline constexpr PROPERTYID UIA_BoundingRectanglePropertyId = 30001;
// A property id serves twice: to add the property to a cache request and to read it back from an
// element fetched with that request.
inline constexpr PROPERTYID UIA_ProcessIdPropertyId = 30002;
inline constexpr PROPERTYID UIA_ControlTypePropertyId = 30003;
inline constexpr PROPERTYID UIA_NamePropertyId = 30005;
inline constexpr PROPERTYID UIA_ClassNamePropertyId = 30012;

// Names the class to create, while the ids after it name interfaces to ask for. All share the type
// GUID, so the compiler does not notice a swap.
inline constexpr GUID CLSID_CUIAutomation = guid("ff48dba4-60ef-4201-aa87-54103eef594e");
// The interface structs carry no uuid attribute, so these constants must be passed where an id is
// needed; __uuidof cannot supply them.
inline constexpr GUID IID_IUIAutomation = guid("30cbe57d-d9d0-452a-ab13-7ac5ac4825ee");
inline constexpr GUID IID_IUIAutomationElement = guid("d22108aa-8ac5-49a5-837b-37bbb3d7591e");
inline constexpr GUID IID_IUIAutomationCacheRequest = guid("b32a92b5-bc25-4078-9c08-d7ee95c48e03");
inline constexpr GUID IID_IUIAutomationTreeWalker = guid("4042c624-389c-4afc-a630-9df854a541fc");
inline constexpr GUID IID_IUIAutomationCondition = guid("352ffba8-0973-437c-a61f-f64cafd81df9");

struct IUIAutomationElement;
// As an incomplete type it can be pointed to, but calling or releasing through such a pointer does
// not compile.
struct IUIAutomationElementArray;  // never called: only named by methods that precede the used ones

// Adds no methods of its own here: a condition is obtained from IUIAutomation, handed to other
// calls and released.
struct IUIAutomationCondition : IUnknown {};

// IUnknown fills vtable slots 0 to 2, so AddProperty is slot 3 and put_AutomationElementMode slot
// 11. Inserting, removing or reordering a line shifts every later slot, and a virtual destructor
// would also take up slots.
struct IUIAutomationCacheRequest : IUnknown {
    // The calling convention is part of the contract: on 32-bit x86 the callee clears the stack,
    // and a plain member function would not match.
    virtual HRESULT STDMETHODCALLTYPE AddProperty(PROPERTYID property) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddPattern(PATTERNID pattern) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IUIAutomationCacheRequest** cloned) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TreeScope(TreeScope* scope) = 0;
    // Sets how far around each returned element properties are prefetched; Element covers only the
    // element itself, and wider scopes make each fetch larger.
    virtual HRESULT STDMETHODCALLTYPE put_TreeScope(TreeScope scope) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TreeFilter(IUIAutomationCondition** filter) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_TreeFilter(IUIAutomationCondition* filter) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AutomationElementMode(AutomationElementMode* mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AutomationElementMode(AutomationElementMode mode) = 0;
};

// Each element pointer handed out through an output parameter carries a reference that the caller
// must release.
struct IUIAutomationElement : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
    // The array belongs to the caller, who frees it with SafeArrayDestroy.
    virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** runtime_id) = 0;
    // Finding no match is not an error: the call succeeds and leaves a null pointer, so both the
    // result code and the pointer need checking.
    virtual HRESULT STDMETHODCALLTYPE FindFirst(TreeScope scope, IUIAutomationCondition* condition,
                                                IUIAutomationElement** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAll(TreeScope scope, IUIAutomationCondition* condition,
                                              IUIAutomationElementArray** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache(TreeScope scope, IUIAutomationCondition* condition,
                                                          IUIAutomationCacheRequest* cache,
                                                          IUIAutomationElement** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache(TreeScope scope, IUIAutomationCondition* condition,
                                                        IUIAutomationCacheRequest* cache,
                                                        IUIAutomationElementArray** found) = 0;
    // Gives back a new element with fresh values; the one it is called on keeps its old cache.
    virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache(IUIAutomationCacheRequest* cache,
                                                        IUIAutomationElement** updated) = 0;
    // Asks the provider for the present value, usually across processes, so it can be slow when
    // the other application is busy.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(PROPERTYID property, VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx(PROPERTYID property, BOOL ignore_default,
                                                                VARIANT* value) = 0;
    // Reads what was stored when the element was fetched, without asking the provider again. It
    // fails for a property that the cache request did not include. The caller clears the VARIANT
    // with VariantClear, which frees any array or string inside.
    virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValue(PROPERTYID property, VARIANT* value) = 0;
};

// A walker shows only elements that meet its condition and passes over the rest, so a child here
// may lie deeper in the raw tree.
struct IUIAutomationTreeWalker : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetParentElement(IUIAutomationElement* element,
                                                       IUIAutomationElement** parent) = 0;
    // An element without children yields success and a null pointer, which is how a downward walk
    // ends.
    virtual HRESULT STDMETHODCALLTYPE GetFirstChildElement(IUIAutomationElement* element,
                                                           IUIAutomationElement** first) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLastChildElement(IUIAutomationElement* element,
                                                          IUIAutomationElement** last) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNextSiblingElement(IUIAutomationElement* element,
                                                            IUIAutomationElement** next) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPreviousSiblingElement(IUIAutomationElement* element,
                                                                IUIAutomationElement** previous) = 0;
    // Returns the element itself if it belongs to the walker's view, otherwise its nearest
    // ancestor that does.
    virtual HRESULT STDMETHODCALLTYPE NormalizeElement(IUIAutomationElement* element,
                                                       IUIAutomationElement** normalized) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetParentElementBuildCache(IUIAutomationElement* element,
                                                                 IUIAutomationCacheRequest* cache,
                                                                 IUIAutomationElement** parent) = 0;
    // Steps and fills the cache in one request, where stepping first and reading properties
    // afterwards would cost a round trip for each.
    virtual HRESULT STDMETHODCALLTYPE GetFirstChildElementBuildCache(IUIAutomationElement* element,
                                                                     IUIAutomationCacheRequest* cache,
                                                                     IUIAutomationElement** first) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLastChildElementBuildCache(IUIAutomationElement* element,
                                                                    IUIAutomationCacheRequest* cache,
                                                                    IUIAutomationElement** last) = 0;
    // Sits in slot 12: three from IUnknown and nine methods before it. A null result with success
    // marks the last sibling.
    virtual HRESULT STDMETHODCALLTYPE GetNextSiblingElementBuildCache(IUIAutomationElement* element,
                                                                      IUIAutomationCacheRequest* cache,
                                                                      IUIAutomationElement** next) = 0;
};

// The factory for the other objects: elements, walkers, conditions and cache requests all start
// from its methods.
struct IUIAutomation : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CompareElements(IUIAutomationElement* a, IUIAutomationElement* b,
                                                      BOOL* same) = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds(SAFEARRAY* a, SAFEARRAY* b, BOOL* same) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRootElement(IUIAutomationElement** root) = 0;
    // UIA_HWND is a plain void pointer, so an HWND converts to it without a cast.
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(UIA_HWND window, IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromPoint(POINT point, IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRootElementBuildCache(IUIAutomationCacheRequest* cache,
                                                               IUIAutomationElement** root) = 0;
    // Slot 10. The request must be set up before this call, because the returned element's cache
    // is filled during it.
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandleBuildCache(UIA_HWND window,
                                                                  IUIAutomationCacheRequest* cache,
                                                                  IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromPointBuildCache(POINT point,
                                                                 IUIAutomationCacheRequest* cache,
                                                                 IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFocusedElementBuildCache(IUIAutomationCacheRequest* cache,
                                                                  IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTreeWalker(IUIAutomationCondition* condition,
                                                       IUIAutomationTreeWalker** walker) = 0;
    // The control view leaves out elements that serve only as structure; the content view is
    // narrower still, and the raw view shows the full tree. Each getter returns a reference to
    // release.
    virtual HRESULT STDMETHODCALLTYPE get_ControlViewWalker(IUIAutomationTreeWalker** walker) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContentViewWalker(IUIAutomationTreeWalker** walker) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RawViewWalker(IUIAutomationTreeWalker** walker) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RawViewCondition(IUIAutomationCondition** condition) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ControlViewCondition(IUIAutomationCondition** condition) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContentViewCondition(IUIAutomationCondition** condition) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCacheRequest(IUIAutomationCacheRequest** request) = 0;
    // The last declared slot, 21. A method from further down the interface can be added only
    // together with all those between, in vtable order.
    virtual HRESULT STDMETHODCALLTYPE CreateTrueCondition(IUIAutomationCondition** condition) = 0;
};

}  // namespace velmora::uia

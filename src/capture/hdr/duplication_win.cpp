// duplication_win.cpp: devices, duplication sessions and frame copies of HDR outputs, and the grabs of
// the virtual-screen assembly and the pin edit built on them.
#include "capture/hdr/duplication_win.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "common/debug_log.h"
#include "common/shell_win.h"

namespace velmora {
namespace {

// Turns HDR outputs into tone-mapped images. An output from the display list is first opened as an
// HdrOutput, which joins the DXGI output with a D3D11 device on its adapter. Each grab then
// creates a duplication, wraps it in DxgiFrames and lets capture_frame drive it; a frame is
// acquired, copied to a staging texture, released and mapped for reading. Two paths use this:
// hdr_output_grabber serves one output by index, and cover_hdr_outputs lays frames over an
// existing GDI image. Errors travel up as text, and in the second path they leave the GDI pixels
// in place.
std::string hr_text(HRESULT hr) { return system_error_text(static_cast<DWORD>(hr)); }

constexpr DXGI_FORMAT fp16_format = DXGI_FORMAT_R16G16B16A16_FLOAT;

// The duplication's frames as frame_attempts.h sees them. Whatever is still held when it goes (an
// acquired frame, a mapped copy) is given back then.
class DxgiFrames final : public DuplicatedFrames {
  public:
    // Keeps references, not ownership: the duplication, device and context must outlive this
    // object.
    DxgiFrames(IDXGIOutputDuplication& duplication, ID3D11Device& device, ID3D11DeviceContext& context)
        : duplication_(duplication), device_(device), context_(context) {}
    ~DxgiFrames() override {
        // Unmapping needs the context, and ReleaseFrame needs the duplication; both are still
        // alive here because the object merely borrows them.
        unmap();
        if (held_) release();
    }
    DxgiFrames(const DxgiFrames&) = delete;
    DxgiFrames& operator=(const DxgiFrames&) = delete;

    // Timeout and lost access get their own status, apart from other failures, so the caller can
    // tell them from a real error. `held_` is set on success alone, since after a failed acquire
    // there is no frame to release.
    AcquireResult acquire(unsigned timeout_ms) override {
        DXGI_OUTDUPL_FRAME_INFO info{};
        ComPtr<IDXGIResource> resource;
        const HRESULT hr = duplication_.AcquireNextFrame(timeout_ms, &info, resource.put());
        if (hr == DXGI_ERROR_WAIT_TIMEOUT) return {AcquireStatus::timeout};
        if (hr == DXGI_ERROR_ACCESS_LOST) return {AcquireStatus::access_lost};
        if (FAILED(hr)) return {AcquireStatus::failed, 0, hr_text(hr)};
        held_ = true;
        resource_ = std::move(resource);
        // The present time is passed on because it is zero when the desktop image itself has not
        // changed, for example when just the mouse pointer moved.
        return {AcquireStatus::frame, info.LastPresentTime.QuadPart};
    }

    // Drops the resource reference before the frame goes back to the duplication, and clears
    // `held_` so that neither copy_frame nor the destructor releases it a second time.
    void release() override {
        resource_.reset();
        held_ = false;
        release_dup_frame(duplication_);
    }

    Result<FrameTexture> copy_frame() override {
        Result<FrameTexture> copied = copy_and_map();
        if (held_) release();  // every error path too: a frame kept would block the next acquire
        return copied;
    }

    // Does nothing without a staging texture, so repeated calls are harmless. The bytes handed out
    // in a FrameTexture point into the mapping and are invalid after this.
    void unmap() override {
        if (!staging_) return;
        if (mapped_) context_.Unmap(staging_.get(), 0);
        mapped_ = false;
        staging_.reset();
    }

  private:
    Result<FrameTexture> copy_and_map() {
        if (!resource_) return fail("Desktop resource is null");
        ComPtr<ID3D11Texture2D> frame;
        if (const HRESULT hr = resource_.query(frame); FAILED(hr) || !frame) {
            // A success code with a null pointer is reported as E_NOINTERFACE; otherwise the
            // message would carry the text for success.
            return fail(
                fmt::format("Failed to get the texture: {}", hr_text(FAILED(hr) ? hr : E_NOINTERFACE)));
        }
        D3D11_TEXTURE2D_DESC desc{};
        frame->GetDesc(&desc);
        // CopyResource needs matching size and format, so the frame's own description is reused. A
        // staging texture may have no bind flags, and it needs CPU read access to be mapped.
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        desc.MiscFlags = 0;
        if (const HRESULT hr = device_.CreateTexture2D(&desc, nullptr, staging_.put()); FAILED(hr)) {
            return fail(fmt::format("CreateTexture2D (staging) failed: {}", hr_text(hr)));
        }
        if (!staging_) return fail("Staging texture is null");
        context_.CopyResource(staging_.get(), frame.get());
        frame.reset();
        // This clears `held_`, so the check in copy_frame does not release again after a
        // successful copy.
        release();  // the copy is ours: the desktop may go on while it is converted

        D3D11_MAPPED_SUBRESOURCE map{};
        if (const HRESULT hr = context_.Map(staging_.get(), 0, D3D11_MAP_READ, 0, &map); FAILED(hr)) {
            staging_.reset();
            return fail(fmt::format("Map failed: {}", hr_text(hr)));
        }
        mapped_ = true;
        // The duplication is requested with these two formats, so whatever is not half-float is
        // read as 8-bit BGRA.
        const FrameFormat format =
            desc.Format == fp16_format ? FrameFormat::rgba16_float : FrameFormat::bgra8;
        // Bytes per pixel: four 16-bit channels make 8, four 8-bit channels make 4. A half-float
        // frame of 100 x 50 with a row pitch of 1024 gives 49 * 1024 + 100 * 8 = 50976 bytes.
        const std::size_t texel = format == FrameFormat::rgba16_float ? 8 : 4;
        // Only what the rows hold for sure: (height − 1) pitches and the pixels of the last row.
        const std::size_t size = desc.Height == 0 ? 0
                                                  : std::size_t{map.RowPitch} * (desc.Height - 1) +
                                                        std::size_t{desc.Width} * texel;
        FrameTexture texture;
        texture.bytes = {static_cast<const std::uint8_t*>(map.pData), map.pData ? size : 0};
        texture.row_pitch = map.RowPitch;
        // Width is in pixels while the pitch is in bytes and may include padding, so rows must be
        // stepped by the pitch.
        texture.width = desc.Width;
        texture.height = desc.Height;
        texture.format = format;
        return texture;
    }

    IDXGIOutputDuplication& duplication_;
    ID3D11Device& device_;
    ID3D11DeviceContext& context_;
    ComPtr<IDXGIResource> resource_;
    ComPtr<ID3D11Texture2D> staging_;
    bool held_ = false;
    bool mapped_ = false;
};

}  // namespace

// Duplication needs a device on the adapter that drives the output, so the adapter is taken from
// the output's parent instead of using the default one.
Result<D3dDevice> create_d3d11_device_for_output(IDXGIOutput6& output) {
    ComPtr<IDXGIAdapter> adapter;
    if (const HRESULT hr = output.GetParent(__uuidof(IDXGIAdapter), adapter.put_void());
        FAILED(hr) || !adapter) {
        return fail(fmt::format("Failed to get IDXGIAdapter: {}", hr_text(FAILED(hr) ? hr : E_NOINTERFACE)));
    }
    static constexpr D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0,
                                                   D3D_FEATURE_LEVEL_10_0};
    D3dDevice d;
    // With an explicit adapter the driver type has to be UNKNOWN; D3D11 rejects a hardware type
    // combined with an adapter.
    const HRESULT hr = D3D11CreateDevice(adapter.get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr,
                                         D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels, std::size(levels),
                                         D3D11_SDK_VERSION, d.device.put(), nullptr, d.context.put());
    if (FAILED(hr)) return fail(fmt::format("D3D11CreateDevice failed: {}", hr_text(hr)));
    if (!d.device || !d.context) return fail("D3D11CreateDevice returned no device");
    return d;
}

void release_hdr_output(HdrOutput& output) {
    output.context.reset();
    output.device.reset();
    output.output.reset();
}

// The result owns its own references and stays usable after the output list is gone. On a failed
// device creation the local `hdr` drops the reference added here.
Result<HdrOutput> hdr_output_of(const CaptureOutput& output) {
    HdrOutput hdr;
    hdr.rect = {output.left, output.top, output.right, output.bottom};
    hdr.sdr_white_nits = output.sdr_white_nits;
    hdr.name = output.name;
    if (!output.output) return fail(fmt::format("Failed to get IDXGIAdapter: {}", hr_text(E_POINTER)));
    output.output->AddRef();  // the list keeps its own reference
    *hdr.output.put() = output.output.get();
    Result<D3dDevice> device = create_d3d11_device_for_output(*hdr.output.get());
    if (!device) return fail(std::move(device.error()));
    hdr.device = std::move(device->device);
    hdr.context = std::move(device->context);
    return hdr;
}

namespace {

// The HDR outputs under `area` with their devices, in list order; only the first when `first_only`.
std::vector<HdrOutput> open_matching(std::span<const HdrMonitorInfo> monitors, const ScreenArea& area,
                                     bool first_only) {
    std::vector<HdrOutput> found;
    // An output is HDR only through its display path: without one in HDR mode DXGI need not be asked.
    if (std::ranges::none_of(monitors, &HdrMonitorInfo::hdr)) return found;
    Result<ComPtr<IDXGIFactory1>> factory = create_dxgi_factory();
    if (!factory) return found;
    for (const CaptureOutput& o : list_capture_outputs(*factory->get(), monitors)) {
        // Checked before the device is created, so SDR outputs and those outside the area cost no
        // device.
        if (!o.hdr || !overlaps_strictly({o.left, o.top, o.right, o.bottom}, area)) continue;
        Result<HdrOutput> hdr = hdr_output_of(o);
        if (!hdr) {
            debug_line("HDR output {} left out: {}", o.name, hdr.error());
            continue;
        }
        found.push_back(std::move(*hdr));
        // Reached after a successful open, so with `first_only` an output that failed to open does
        // not end the search; the next match is tried.
        if (first_only) break;
    }
    return found;
}

}  // namespace

std::vector<HdrOutput> open_hdr_outputs(std::span<const HdrMonitorInfo> monitors, const ScreenArea& area) {
    return open_matching(monitors, area, false);
}

std::optional<HdrOutput> open_hdr_output(std::span<const HdrMonitorInfo> monitors, const ScreenArea& area) {
    std::vector<HdrOutput> outputs = open_matching(monitors, area, true);
    if (outputs.empty()) return std::nullopt;
    return std::move(outputs.front());
}

// Needs a device from the same adapter as the output, as create_d3d11_device_for_output makes it.
// The returned duplication is a live session that ends when the pointer is released.
Result<ComPtr<IDXGIOutputDuplication>> hdr_duplicate_output(IDXGIOutput6& output, ID3D11Device& device) {
    ComPtr<IUnknown> unknown;
    if (const HRESULT hr = device.QueryInterface(__uuidof(IUnknown), unknown.put_void()); FAILED(hr)) {
        return fail(fmt::format("QueryInterface (IUnknown) failed: {}", hr_text(hr)));
    }
    ComPtr<IDXGIOutput5> output5;
    if (const HRESULT hr = output.QueryInterface(__uuidof(IDXGIOutput5), output5.put_void()); FAILED(hr)) {
        return fail(fmt::format("QueryInterface (IDXGIOutput5) failed: {}", hr_text(hr)));
    }
    // Lists the formats the caller can handle: half-float keeps the HDR range above SDR white, and
    // 8-bit BGRA is the alternative. copy_and_map tells the two apart, so a format added here
    // needs a case there.
    const DXGI_FORMAT formats[] = {fp16_format, DXGI_FORMAT_B8G8R8A8_UNORM};
    ComPtr<IDXGIOutputDuplication> duplication;
    HRESULT hr = output5->DuplicateOutput1(unknown.get(), 0, std::size(formats), formats, duplication.put());
    // Turns success without an object into a failure, so the caller may dereference the result.
    if (SUCCEEDED(hr) && !duplication) hr = E_POINTER;
    if (FAILED(hr)) {
        return fail(
            fmt::format("DuplicateOutput1 failed: {} (the process must be Per-Monitor V2 DPI aware and no "
                        "other capture may be active)",
                        hr_text(hr)));
    }
    return duplication;
}

void release_dup_frame(IDXGIOutputDuplication& duplication) { static_cast<void>(duplication.ReleaseFrame()); }

// The duplication must come from `output`'s device, since the frames are copied with that device's
// context. Frames arrive unrotated, so the output's rotation goes into the conversion along with
// its SDR white.
Result<HdrCapture> hdr_capture_tonemap(const HdrOutput& output, IDXGIOutputDuplication& duplication,
                                       FrameWait wait, PixelOrder order) {
    if (!output.device || !output.context) return fail("D3D11CreateDevice returned no device");
    DXGI_OUTDUPL_DESC desc{};
    duplication.GetDesc(&desc);
    const FrameConversion conversion{output.sdr_white_nits, order, rotation_from_dxgi(desc.Rotation),
                                     tone_map_threads()};
    // Destroyed on return, which gives back a mapped copy or held frame while the duplication
    // still exists.
    DxgiFrames frames(duplication, *output.device.get(), *output.context.get());
    return capture_frame(frames, wait, conversion);
}

// Opens a fresh duplication for this one frame and closes it on return, so no session stays open
// between grabs.
Result<RgbaFrame> grab_hdr_frame(const HdrOutput& output, FrameWait wait, PixelOrder order) {
    if (!output.output || !output.device) return fail("D3D11CreateDevice returned no device");
    Result<ComPtr<IDXGIOutputDuplication>> duplication =
        hdr_duplicate_output(*output.output.get(), *output.device.get());
    if (!duplication) return fail(std::move(duplication.error()));
    return require_frame(hdr_capture_tonemap(output, *duplication->get(), wait, order));
}

std::function<Result<CapturedImage>(std::size_t index)> hdr_output_grabber(
    std::span<const CaptureOutput> outputs) {
    // The lambda copies the span, not the outputs behind it: the list must stay alive and
    // unchanged for as long as the grabber is used. Each call opens its own device and
    // duplication.
    return [outputs](std::size_t index) -> Result<CapturedImage> {
        if (index >= outputs.size()) return fail("Desktop Duplication produced no valid frame");
        Result<HdrOutput> output = hdr_output_of(outputs[index]);
        if (!output) return fail(std::move(output.error()));
        Result<RgbaFrame> frame = grab_hdr_frame(*output, wait_for_first_frame, captured_pixel_order);
        if (!frame) return fail(std::move(frame.error()));
        // The output's left and top place the image in virtual-screen coordinates.
        return captured_from_frame(std::move(*frame), output->rect.left, output->rect.top);
    };
}

void cover_hdr_outputs(CapturedImage& area, std::span<const HdrMonitorInfo> monitors) {
    constexpr std::uint32_t max_extent = std::numeric_limits<std::int32_t>::max();
    // Image sizes are unsigned; without the clamp a width above 2147483647 would turn negative in
    // the cast.
    const ScreenArea rect{area.x, area.y, static_cast<std::int32_t>(std::min(area.width, max_extent)),
                          static_cast<std::int32_t>(std::min(area.height, max_extent))};
    if (rect.width == 0 || rect.height == 0) return;
    for (HdrOutput& output : open_hdr_outputs(monitors, rect)) {
        // A failure affects this output alone: it is logged and the loop goes on to the next one.
        Result<RgbaFrame> frame = grab_hdr_frame(output, ui_thread_wait, captured_pixel_order);
        const Result<void> placed = frame ? frame_over_image(area, *frame, output.rect) : fail(frame.error());
        if (!placed) debug_line("HDR capture of {} failed, GDI used: {}", output.name, placed.error());
    }
}

}  // namespace velmora

// duplication_win.h: Desktop Duplication of HDR outputs. A Direct3D 11 device on the output's adapter, a
// duplication asking for FP16 and BGRA frames, one frame acquired, copied to a staging texture and
// converted (frame_attempts.h decides the attempts, tone_map.h the pixels). Also the grabs built on it:
// the HDR outputs of the virtual-screen assembly and the HDR parts of the area around an edited pin.
#pragma once

#include <d3d11.h>
#include <dxgi1_6.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "capture/capture.h"
#include "capture/hdr/com_ptr_win.h"
#include "capture/hdr/display_list_win.h"
#include "capture/hdr/frame_attempts.h"
#include "capture/hdr/hdr_frame.h"
#include "common/result.h"

namespace velmora {

struct D3dDevice {
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
};

// A hardware device with BGRA support on the adapter the output belongs to (feature levels 11_1, 11_0,
// 10_0). Errors: "Failed to get IDXGIAdapter: {}", "D3D11CreateDevice failed: {}", "D3D11CreateDevice
// returned no device".
Result<D3dDevice> create_d3d11_device_for_output(IDXGIOutput6& output);

// The HDR output chosen for a grab, with the device that duplicates it. Its interfaces are owned and
// released together when it goes (or by release_hdr_output).
struct HdrOutput {
    DesktopRect rect;
    ComPtr<IDXGIOutput6> output;
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    float sdr_white_nits = default_sdr_white_nits;
    std::string name;  // DXGI device name, for debug lines
};

void release_hdr_output(HdrOutput& output);

// Every output attached to the desktop whose display is in HDR mode (looked up in `monitors`) and whose
// rectangle shares a pixel with `area`, each with its device, in adapter and output order. An output
// whose device cannot be created is left out. Nothing when no DXGI factory can be made.
std::vector<HdrOutput> open_hdr_outputs(std::span<const HdrMonitorInfo> monitors, const ScreenArea& area);

// The first of open_hdr_outputs.
std::optional<HdrOutput> open_hdr_output(std::span<const HdrMonitorInfo> monitors, const ScreenArea& area);

// The output's HDR output for its own device (a new reference to the interface); the device is created.
Result<HdrOutput> hdr_output_of(const CaptureOutput& output);

// DuplicateOutput1 for FP16 then BGRA frames. Errors: "QueryInterface (IUnknown) failed: {}",
// "QueryInterface (IDXGIOutput5) failed: {}", "DuplicateOutput1 failed: {} (the process must be Per-Monitor
// V2 DPI aware and no other capture may be active)".
Result<ComPtr<IDXGIOutputDuplication>> hdr_duplicate_output(IDXGIOutput6& output, ID3D11Device& device);

// ReleaseFrame, its result ignored.
void release_dup_frame(IDXGIOutputDuplication& duplication);

// One frame of the duplication, converted into `order` (the FP16 tone map with the output's SDR white on
// up to 8 threads) and turned upright for a rotated output.
Result<HdrCapture> hdr_capture_tonemap(const HdrOutput& output, IDXGIOutputDuplication& duplication,
                                       FrameWait wait, PixelOrder order);

// A whole output through a duplication session of its own, which ends with the call: its frame, or an
// error ("Desktop Duplication produced no valid frame" when `wait` passes without a new image).
Result<RgbaFrame> grab_hdr_frame(const HdrOutput& output, FrameWait wait, PixelOrder order);

// The assembly's HDR grab of output `index` of `outputs` (which must outlive the function): the whole
// output by Desktop Duplication, placed at its top-left, in CapturedImage's byte order.
std::function<Result<CapturedImage>(std::size_t index)> hdr_output_grabber(
    std::span<const CaptureOutput> outputs);

// Writes the tone-mapped duplication frames of the HDR outputs that `area` (a GDI grab of a screen area
// at its x, y) touches over their parts of it. The wait is kept short because the pin edit runs on the
// UI thread. An output that cannot be duplicated keeps its GDI pixels, with the debug line "HDR capture
// of {name} failed, GDI used: {error}".
void cover_hdr_outputs(CapturedImage& area, std::span<const HdrMonitorInfo> monitors);

}  // namespace velmora

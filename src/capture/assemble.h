// assemble.h: how the whole virtual screen is put together from its outputs. With no HDR output it is one
// GDI grab; otherwise every output is grabbed by itself (Desktop Duplication for HDR outputs, GDI for the
// rest) into one canvas. An HDR output whose duplication grab fails is grabbed with GDI instead, so a
// display that cannot be duplicated still shows up, only without tone mapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "capture/capture.h"
#include "common/result.h"

namespace velmora {

// The virtual screen: SM_XVIRTUALSCREEN, SM_YVIRTUALSCREEN, SM_CXVIRTUALSCREEN, SM_CYVIRTUALSCREEN.
struct VirtualScreen {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// One desktop output as the assembly sees it: its desktop rectangle (right and bottom exclusive) and
// whether its display is in HDR mode.
struct OutputPlacement {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool hdr = false;
};

bool any_hdr_output(std::span<const OutputPlacement> outputs);

// The grabs the assembly calls, so the decision can run without a screen.
struct OutputGrabbers {
    // Desktop Duplication of output `index`, the whole output, as opaque B, G, R, A pixels like every
    // CapturedImage; its image is placed at the output's top-left whatever its size.
    std::function<Result<CapturedImage>(std::size_t index)> grab_hdr;
    // GDI of a screen rectangle (x, y, width, height), layered windows included.
    std::function<Result<CapturedImage>(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)>
        grab_gdi;
    // Told when an HDR output is grabbed with GDI after its duplication failed (for a debug line).
    std::function<void(std::size_t index, std::string_view error)> on_hdr_fallback;
};

// Canvas of the whole virtual screen filled output by output, in list order. Areas no output covers stay
// 0 in all four bytes. A GDI grab or blit that fails ends the capture with its error; the result carries
// the virtual screen's origin. "Virtual screen has zero size" when it is empty.
Result<CapturedImage> assemble_virtual_screen(const VirtualScreen& screen,
                                              std::span<const OutputPlacement> outputs,
                                              const OutputGrabbers& grabbers);

}  // namespace velmora

// text_dwrite_win.h: the DirectWrite text engine of the Windows program, its shared factory
// and the family resolution it applies. text_dwrite_win.cpp holds the engine, the program's own text
// renderer (glyph runs drawn by a GDI-interop bitmap render target, black on white, whose coverage is
// blended into the canvas) and the per-character font fallback.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "render/text.h"

struct IDWriteFactory;
struct IDWriteTextLayout;

namespace velmora {

// The one process-wide shared factory, created on first use; null when creation failed, for the rest
// of the process. Thread-safe.
IDWriteFactory* dwrite_factory();

// The process's DirectWrite engine. The program installs it (install_text_engine) at start-up; without
// a factory it measures by the estimate and draws nothing.
TextEngine& directwrite_text_engine();
// Another engine with its own cache limits (TextCacheLimits::none() lays out and renders every call
// afresh), for tests comparing what the caches give with what fresh work gives.
std::unique_ptr<TextEngine> make_directwrite_text_engine(const TextCacheLimits& limits);
// What an engine made here holds now (zero for any other engine).
TextCacheUsage directwrite_text_cache_usage(TextEngine& engine);

// The layout the engine makes for a text (the style's family resolved, the engine's font fallback set):
// a new reference the caller releases, or null. For tests and benchmarks that look at what DirectWrite
// laid out, or draw it another way.
IDWriteTextLayout* directwrite_text_layout(std::string_view text, const TextStyle& style,
                                           std::optional<float> wrap);

// The installed family a style's family resolves to: itself when installed, else the first installed
// family of its fallback order, else any installed family ("" without a font collection).
std::string directwrite_resolved_family(const TextStyle& style);

}  // namespace velmora

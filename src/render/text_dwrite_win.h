// text_dwrite_win.h: the DirectWrite text engine of the Windows program, its shared factory and the
// family resolution it applies. text_dwrite_win.cpp holds the engine, the program's own text renderer
// (glyph runs become outlines filled through the drawing module) and the per-character font fallback.
#pragma once

#include <string>

#include "render/text.h"

struct IDWriteFactory;

namespace velmora {

// The one process-wide shared factory, created on first use; null when creation failed, for the rest
// of the process. Thread-safe.
IDWriteFactory* dwrite_factory();

// The process's DirectWrite engine. The program installs it (install_text_engine) at start-up; without
// a factory it measures by the estimate and draws nothing.
TextEngine& directwrite_text_engine();

// The installed family a style's family resolves to: itself when installed, else the first installed
// family of its fallback order, else any installed family ("" without a font collection).
std::string directwrite_resolved_family(const TextStyle& style);

}  // namespace velmora

// text_freetype_linux.h: the native stand-in for DirectWrite, FreeType outlines shaped by HarfBuzz, over
// the font files under /usr/share/fonts. Windows family names resolve to the families that stand in for
// them in the Wine test prefix ("Segoe UI" -> "Liberation Sans", ...); a family that is not installed
// falls back through `fallback_families`, and characters a font lacks come from the first family that has
// them. Without any font file it measures by the estimate and draws nothing.
#pragma once

#include <memory>
#include <string>

#include "render/text.h"

namespace velmora {

// The process's one instance, made on first use (scanning the font folders once), with the default
// cache limits.
TextEngine& freetype_text_engine();
// Another instance with its own limits (TextCacheLimits::none() lays out and fills every call afresh),
// for tests comparing what the caches give with what fresh work gives. Scans the fonts again.
std::unique_ptr<TextEngine> make_freetype_text_engine(const TextCacheLimits& limits);
// What an engine made here holds now (zero for any other engine).
TextCacheUsage freetype_text_cache_usage(TextEngine& engine);
// The installed family a style's family resolves to ("" without fonts), for diagnostics and tests.
std::string freetype_resolved_family(const TextStyle& style);

}  // namespace velmora

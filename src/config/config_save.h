// config_save.h: the program's own writer of "config.toml" and the save of the running record. The layout
// is fixed to the byte (key order, quoting, array layout, blank lines between sections), so the file
// reads the same whichever version wrote it; the read-only legacy keys are never written.
#pragma once

#include <string>
#include <string_view>

#include "common/env.h"
#include "common/result.h"
#include "config/config.h"

namespace velmora {

// The whole file: root keys, then [hotkey], [tool_keys], [toolbar] and [quick_save], separated by one blank
// line, ending with one line break. Optional texts that are none are left out. Cannot fail: a text that is
// not valid UTF-8 is written with U+FFFD in place of its bad bytes, and a color_index above the largest
// TOML integer is written as that integer, because either would make the next start reject the file.
std::string config_to_toml_text(const Config& config);

// One TOML string in the first form that holds the text without escapes: "basic", 'literal', """multi-line
// basic""", '''multi-line literal''', else a basic or multi-line basic string with escapes.
std::string toml_string_literal(std::string_view text);

// Creates config_dir and replaces config_path whole and atomically (the old file stays intact on any
// failure). UI thread only. Callers ignore the result: the record in memory stays authoritative and the
// next save tries again; a failure is written as a debug line.
Result<void> save_config(const Config& config, const EnvLookup& env);
Result<void> save_config(const Config& config);

}  // namespace velmora

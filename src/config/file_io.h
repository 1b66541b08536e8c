// file_io.h: whole-file reads and crash-safe whole-file replacement for the configuration (and for any
// other small file the program rewrites whole). Paths are std::filesystem::path, so Windows gets UTF-16
// file names; build them from UTF-8 with path_from_utf8.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace velmora {

// The file's bytes. Fails on any open or read error, also for a folder in place of the file.
Result<std::string> read_whole_file(const std::filesystem::path& file);

// Writes `bytes` to "<file>.tmp" in the same folder, flushes it to the disk and renames it over `file`,
// so a crash, a full disk or a kill at any moment leaves either the old or the new content whole. The
// temporary file is removed on failure. The folder must exist. A file without write permission (the
// read-only attribute on Windows) is refused rather than replaced, as an in-place write would be.
Result<void> replace_file_atomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace velmora

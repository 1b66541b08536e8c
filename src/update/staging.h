// staging.h: the files an update leaves between runs of the program: the staged executable, its marker
// "pending-update.txt" and "update-failed.txt", all in the update folder, and the checks a staged
// executable must pass before it may replace the program. The folder can be written by any process of the
// user, also when the program runs elevated, so nothing in it is trusted on its own: the marker carries
// the manifest's signature, which is verified again with the built-in key before anything is applied.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/env.h"
#include "common/result.h"
#include "update/release.h"

namespace velmora {

struct UpdateSettings;

// The configuration folder joined with "update".
std::filesystem::path update_dir(const EnvLookup& env);
std::filesystem::path update_pending_marker_path(const std::filesystem::path& dir);
std::filesystem::path update_failed_marker_path(const std::filesystem::path& dir);
// "velmora-update-{major}.{minor}.{patch}.exe".
std::string staged_exe_name(const ReleaseVersion& v);

// What pending-update.txt holds, one line each: the version as x.y.z, the executable's SHA-256 in lower
// case, the manifest's signature and the manifest's version text as it was signed.
struct PendingMarker {
    std::string version_text;
    std::string sha256;
    std::string signature;
    std::string manifest_version;
};
// The marker's text; none when the manifest's version text holds a line break, which the file cannot keep.
std::optional<std::string> pending_marker_text(const PendingMarker& marker);
// None when a line is missing.
std::optional<PendingMarker> parse_pending_marker(std::string_view text);

struct StagedUpdate {
    ReleaseVersion version;
    std::string version_text;  // x.y.z
    std::string sha256;        // 64 lower-case digits
    std::string signature;
    std::string manifest_version;
    std::filesystem::path exe;
};

// The decision about a marker: nothing staged, a staged update that may be applied, or a marker that must
// be deleted with its executable (the reason is for the debug log).
struct NothingStaged {};
struct DiscardStaged {
    std::string reason;
};
using StagedVerdict = std::variant<NothingStaged, StagedUpdate, DiscardStaged>;

// Everything about the marker except the executable's bytes: its form, the signature over its version and
// digest, and that the version is newer than `running_version`.
StagedVerdict judge_pending_marker(std::string_view marker_text, const std::filesystem::path& dir,
                                   const UpdateSettings& settings);
// The marker and then the executable's digest (recomputed here): the whole check of a staged update.
StagedVerdict update_judge_staged(const std::filesystem::path& dir, const UpdateSettings& settings);
// Deletes pending-update.txt and the staged executable it names when the verdict says so.
void discard_staged(const std::filesystem::path& dir, const StagedVerdict& verdict);

// Writes pending-update.txt whole (a temporary file renamed over it).
Result<void> write_pending_marker(const std::filesystem::path& dir, const PendingMarker& marker);

bool update_version_failed(const std::filesystem::path& dir, std::string_view version_text);
void update_mark_failed(const std::filesystem::path& dir, std::string_view version_text);
void update_clear_failed_marker(const std::filesystem::path& dir);
void update_clear_pending_marker(const std::filesystem::path& dir);

// 64 lower-case digits of the file's SHA-256; none when it cannot be read.
std::optional<std::string> sha256_file_hex(const std::filesystem::path& file);
// Copies `from` to the new file `to` (which must not exist) and returns the digest of the bytes written,
// so the digest is that of the copy, not of a source someone may change afterwards.
Result<std::string> copy_file_hashed(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace velmora

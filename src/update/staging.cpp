// staging.cpp: marker files, the checks of a staged executable, and hashing files as they are read.
#include "update/staging.h"

#include <fmt/format.h>

#include <fstream>
#include <system_error>
#include <vector>

#include "common/staged_file.h"
#include "config/config_path.h"
#include "config/file_io.h"
#include "update/signature.h"
#include "update/update_settings.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Read size shared by sha256_file_hex and copy_file_hashed, so memory use stays the same however
// large the executable is.
constexpr std::size_t kChunk = 65536;

// Upper-case digits fail here, yet a marker written with them still passes because
// parse_pending_marker lowers the field first. Lower case matters since update_judge_staged
// compares digests as plain text.
bool is_lower_hex_digest(std::string_view s) {
    if (s.size() != 64) return false;
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// The error_code overload does not throw, and a file that is already absent is no error. Any other
// failure is dropped, so callers cannot tell whether the file is gone.
void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

}  // namespace

fs::path update_dir(const EnvLookup& env) { return config_dir(env) / "update"; }
fs::path update_pending_marker_path(const fs::path& dir) { return dir / "pending-update.txt"; }
fs::path update_failed_marker_path(const fs::path& dir) { return dir / "update-failed.txt"; }

// The pre-release flag is left out, so 1.4.0-beta and 1.4.0 share one file name. Download,
// judgement and deletion all derive the name here, which is why the marker needs no path.
std::string staged_exe_name(const ReleaseVersion& v) {
    return fmt::format("velmora-update-{}.{}.{}.exe", v.major, v.minor, v.patch);
}

// The field order must match the indexes in parse_pending_marker, and the line feed after the
// fourth field is required there too.
std::optional<std::string> pending_marker_text(const PendingMarker& m) {
    if (m.manifest_version.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    return fmt::format("{}\n{}\n{}\n{}\n", m.version_text, m.sha256, m.signature, m.manifest_version);
}

std::optional<PendingMarker> parse_pending_marker(std::string_view text) {
    std::string_view lines[4];
    for (std::string_view& line : lines) {
        const std::size_t nl = text.find('\n');
        // Each of the four lines needs its own line feed: "a\nb\nc\nd" is refused, "a\nb\nc\nd\n"
        // is accepted. Text after the fourth line feed is ignored.
        if (nl == std::string_view::npos) return std::nullopt;
        line = text.substr(0, nl);
        text.remove_prefix(nl + 1);
    }
    // The last line is the signed text itself, so it is kept exactly; the others are trimmed.
    return PendingMarker{std::string(trim_ascii(lines[0])), ascii_lower(trim_ascii(lines[1])),
                         std::string(trim_ascii(lines[2])), std::string(lines[3])};
}

StagedVerdict judge_pending_marker(std::string_view marker_text, const fs::path& dir,
                                   const UpdateSettings& settings) {
    const std::optional<PendingMarker> m = parse_pending_marker(marker_text);
    if (!m)
        return DiscardStaged{
            "the marker is incomplete (no signature: written by an older version or planted)"};
    const std::optional<ReleaseVersion> v = parse_release_version(m->version_text);
    if (m->version_text.empty() || !v) return DiscardStaged{"the marker's version does not parse"};
    if (!is_lower_hex_digest(m->sha256))
        return DiscardStaged{"the marker's digest is not 64 hexadecimal digits"};
    // The signature covers manifest_version and the digest but not version_text, which is
    // therefore compared with the signed version below.
    if (Result<void> s = verify_release_signature(settings, m->manifest_version, m->sha256, m->signature);
        !s) {
        return DiscardStaged{s.error()};
    }
    const std::optional<ReleaseVersion> signed_v = parse_release_version(m->manifest_version);
    // Comparing the written forms evens out spelling: a signed "v1.4" becomes 1.4.0 and matches a
    // marker that says 1.4.0. The pre-release flag plays no part here.
    if (!signed_v || release_version_text(*signed_v) != release_version_text(*v)) {
        return DiscardStaged{"the marker's version differs from the signed one"};
    }
    const std::optional<ReleaseVersion> running = parse_release_version(settings.current_version);
    // The signed version is compared with its pre-release flag intact, so a signed 1.4.0-beta does
    // not replace a running 1.4.0. A valid signature on an older release is not enough either, and
    // a running version that does not parse also ends in discarding.
    if (!running || !release_is_newer(*signed_v, *running)) {
        return DiscardStaged{fmt::format("{} is not newer than the running {}", m->manifest_version,
                                         settings.current_version)};
    }
    ReleaseVersion plain = *v;
    plain.pre_release = false;
    // The executable's path is built from the checked numbers, so the marker's text cannot point
    // outside dir.
    return StagedUpdate{plain,        release_version_text(plain), m->sha256,
                        m->signature, m->manifest_version,         dir / staged_exe_name(plain)};
}

StagedVerdict update_judge_staged(const fs::path& dir, const UpdateSettings& settings) {
    Result<std::string> text = read_whole_file(update_pending_marker_path(dir));
    // An unreadable marker counts as nothing staged, not as a reason to delete, so the folder is
    // left as it is.
    if (!text) return NothingStaged{};
    StagedVerdict verdict = judge_pending_marker(*text, dir, settings);
    auto* staged = std::get_if<StagedUpdate>(&verdict);
    if (!staged) return verdict;
    const std::optional<std::string> digest = sha256_file_hex(staged->exe);
    // A missing or unreadable executable leaves the marker in place; only a digest that was
    // computed and differs leads to deletion.
    if (!digest) return NothingStaged{};
    if (*digest != staged->sha256) {
        return DiscardStaged{
            fmt::format("the staged file's digest {} differs from {}", *digest, staged->sha256)};
    }
    return verdict;
}

void discard_staged(const fs::path& dir, const StagedVerdict& verdict) {
    if (!std::holds_alternative<DiscardStaged>(verdict)) return;
    // The executable is found by the marker's version when the marker still names one; an incomplete
    // marker names none, and the next check downloads again.
    if (Result<std::string> text = read_whole_file(update_pending_marker_path(dir))) {
        // Without a line feed nl is npos and substr takes the whole text, so a marker holding just
        // "1.4.0" still leads to its executable.
        const std::size_t nl = text->find('\n');
        if (const auto v = parse_release_version(std::string_view(*text).substr(0, nl))) {
            remove_quietly(dir / staged_exe_name(*v));
        }
    }
    // Cleared last, because the marker is what names the executable to delete.
    update_clear_pending_marker(dir);
}

Result<void> write_pending_marker(const fs::path& dir, const PendingMarker& marker) {
    const std::optional<std::string> text = pending_marker_text(marker);
    if (!text) return fail("the manifest's version text holds a line break");
    return replace_file_atomically(update_pending_marker_path(dir), *text);
}

// A missing or unreadable file means the version has not failed. The comparison is textual, so
// "1.4" does not match a stored "1.4.0"; callers must pass the same form that was given to
// update_mark_failed.
bool update_version_failed(const fs::path& dir, std::string_view version_text) {
    Result<std::string> text = read_whole_file(update_failed_marker_path(dir));
    return text && trim_ascii(*text) == trim_ascii(version_text);
}

// The file holds one version, so marking another replaces the earlier entry. Errors are ignored
// and the caller is not told of them.
void update_mark_failed(const fs::path& dir, std::string_view version_text) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    (void)replace_file_atomically(update_failed_marker_path(dir),
                                  fmt::format("{}\n", trim_ascii(version_text)));
}

void update_clear_failed_marker(const fs::path& dir) { remove_quietly(update_failed_marker_path(dir)); }
void update_clear_pending_marker(const fs::path& dir) { remove_quietly(update_pending_marker_path(dir)); }

std::optional<std::string> sha256_file_hex(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    Sha256Stream sha;
    std::vector<char> buf(kChunk);
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        // The last, short read sets the stream's fail bit but still delivers bytes, so gcount
        // decides what is hashed. A file of 100000 bytes arrives as 65536 and then 34464.
        const std::streamsize n = in.gcount();
        if (n > 0)
            sha.update({reinterpret_cast<const std::uint8_t*>(buf.data()), static_cast<std::size_t>(n)});
    }
    // An ordinary end of file sets eof and fail, so only bad() tells a read error apart. An empty
    // file gives the digest of no bytes.
    if (in.bad()) return std::nullopt;
    return sha.finish_hex();
}

Result<std::string> copy_file_hashed(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return fail(fmt::format("cannot open {}", display_path(from)));
    Result<StagedFile> out = StagedFile::create_in(to.parent_path());
    if (!out)
        return fail(
            fmt::format("cannot create a file in {}: {}", display_path(to.parent_path()), out.error()));
    Sha256Stream sha;
    std::vector<char> buf(kChunk);
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        const std::streamsize n = in.gcount();
        // A file whose size is an exact multiple of kChunk ends with a read of 0 bytes.
        if (n <= 0) continue;
        const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(buf.data()),
                                                  static_cast<std::size_t>(n)};
        if (Result<void> w = out->write(bytes); !w)
            return fail(fmt::format("cannot write {}: {}", display_path(to), w.error()));
        sha.update(bytes);
    }
    // Checked before place_new, so a copy cut short by a read error never gets its final name.
    if (in.bad()) return fail(fmt::format("cannot read {}", display_path(from)));
    Result<bool> placed = out->place_new(to);
    if (!placed) return fail(fmt::format("cannot name {}: {}", display_path(to), placed.error()));
    // place_new reports two outcomes: an error, or false when the name is taken, in which case the
    // existing file is kept and the copy fails.
    if (!*placed) return fail(fmt::format("{} exists already", display_path(to)));
    return sha.finish_hex();
}

}  // namespace velmora

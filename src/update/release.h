// release.h: what a release manifest says and how its parts are read: the version numbers, hexadecimal
// fields, the manifest's JSON forms and the list of routes a download address is tried through.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace velmora {

struct UpdateSettings;

struct ReleaseVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    bool pre_release = false;

    bool operator==(const ReleaseVersion&) const = default;
};

// The six texts of a manifest, in the order of its array form.
struct Manifest {
    std::string version;
    std::string pub_date;
    std::string notes;
    std::string url;
    std::string sha256;
    std::string signature;

    bool operator==(const Manifest&) const = default;
};

// Leading "v"s dropped, a "-suffix" marks a pre-release, one to three dot-separated u32 numbers (missing
// ones are 0). None for anything else, the empty text included.
std::optional<ReleaseVersion> parse_release_version(std::string_view text);
// "x.y.z" in decimal; the pre-release flag is not written.
std::string release_version_text(const ReleaseVersion& v);
// Numbers compared in order; equal numbers make a release newer than a pre-release, nothing else.
bool release_is_newer(const ReleaseVersion& remote, const ReleaseVersion& current);

// Pairs of hexadecimal digits (either case) after trimming; none for an odd length or any other character.
std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text);
std::string hex_encode(const std::uint8_t* bytes, std::size_t size);

// The object form (unknown keys ignored, a key twice refused) or the array form of exactly six strings.
// The error is the parser's message, without the "invalid manifest" prefix.
Result<Manifest> parse_manifest(std::string_view body);

// Mirrors first, in their order, then the address itself, when the address lies on the code host;
// otherwise the address alone.
std::vector<std::string> download_routes(std::string_view address, const UpdateSettings& settings);

// An https address split for WinHTTP: the host without any port, and the path from its first "/" on.
struct HttpsAddress {
    std::string host;
    std::string path;
    bool operator==(const HttpsAddress&) const = default;
};
// None unless the address begins with "https://" exactly and names a host.
std::optional<HttpsAddress> split_https_url(std::string_view address);

// White space as the manifest and marker files use it (space, tab, CR, LF, FF, VT).
std::string_view trim_ascii(std::string_view s);
std::string ascii_lower(std::string_view s);
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace velmora

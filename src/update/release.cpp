// release.cpp: version numbers, hexadecimal text, the manifest's two JSON forms and the download routes.
#include "update/release.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>

#include "update/update_settings.h"

namespace velmora {
namespace {

// Does the text work of an update check and keeps nothing between calls. parse_manifest drives
// ManifestSax, which fills a Manifest from parser events and stops at the first error. The version
// functions parse and compare release numbers, the hexadecimal pair converts bytes to text and
// back, and the address functions split an https address or list the places to fetch it from.
// Malformed input comes back as an empty optional or a failed Result.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes one leading plus sign: "+7" gives 7, while "+", "-1" and "" give nothing. 4294967295 is
// the largest value accepted.
std::optional<std::uint32_t> parse_u32_part(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;  // overflow
    return v;
}

// Builds the manifest straight from the parser's events, so a key given twice can be told apart (a DOM
// keeps only one of them) and nested values under unknown keys are skipped without being stored.
class ManifestSax {
  public:
    using json = nlohmann::json;

    // In all these handlers true lets the parser go on and false makes it stop.
    bool null() { return value("null"); }
    bool boolean(bool) { return value("a boolean"); }
    bool number_integer(json::number_integer_t) { return value("an integer"); }
    bool number_unsigned(json::number_unsigned_t) { return value("an integer"); }
    bool number_float(json::number_float_t, const json::string_t&) { return value("a number"); }
    bool binary(json::binary_t&) { return value("binary data"); }
    bool string(json::string_t& s) {
        // Depth 1 is directly inside the root. Deeper strings belong to a value being skipped and
        // are accepted unseen; at depth 0 the whole document is a string, which is an error.
        if (depth_ != 1) return depth_ > 1 || fail_with("invalid type: a string, expected struct Manifest");
        if (array_) return array_element(s);
        return object_field(s);
    }
    bool start_object(std::size_t) {
        // The root's bracket selects the form: an object names its fields, an array gives them by
        // position.
        if (depth_ == 0) {
            array_ = false;
        } else if (depth_ == 1 && !skippable()) {
            return fail_with(fmt::format("invalid type: an object, expected a string{}", where()));
        }
        ++depth_;
        return true;
    }
    bool key(json::string_t& k) {
        // Nested keys are not kept, or a "url" inside an unknown object would replace the
        // top-level name that key_index and where rely on.
        if (depth_ == 1) key_ = k;
        return true;
    }
    bool end_object() { return end(); }
    bool start_array(std::size_t) {
        if (depth_ == 0) {
            array_ = true;
        } else if (depth_ == 1 && !skippable()) {
            return fail_with(fmt::format("invalid type: a sequence, expected a string{}", where()));
        }
        ++depth_;
        return true;
    }
    bool end_array() { return end(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        return fail_with(e.what());
    }

    Result<Manifest> result() {
        // Comes first because a stopped parse leaves the manifest partly filled.
        if (!error_.empty()) return fail(error_);
        if (array_) {
            if (count_ != 6)
                return fail(
                    fmt::format("invalid length {}, expected struct Manifest with 6 elements", count_));
            return manifest_;
        }
        // Version, url, sha256 and signature are required; pub_date and notes may be absent. The
        // array form has no such choice and needs all six.
        for (std::size_t i : {0u, 3u, 4u, 5u}) {
            if (!seen_[i]) return fail(fmt::format("missing field `{}`", kKeys[i]));
        }
        return manifest_;
    }

  private:
    // This order is shared by field(), seen_ and the array form, so the three must change
    // together.
    static constexpr std::array<std::string_view, 6> kKeys = {"version", "pub_date", "notes",
                                                              "url",     "sha256",   "signature"};

    std::string* field(std::size_t i) {
        std::string* fields[] = {&manifest_.version, &manifest_.pub_date, &manifest_.notes,
                                 &manifest_.url,     &manifest_.sha256,   &manifest_.signature};
        return fields[i];
    }
    std::optional<std::size_t> key_index() const {
        for (std::size_t i = 0; i < kKeys.size(); ++i) {
            if (kKeys[i] == key_) return i;
        }
        return std::nullopt;
    }
    // A non-string value at the top level of the object is fine under a key the manifest does not use.
    bool skippable() const { return !array_ && !key_index(); }
    std::string where() const { return array_ ? "" : fmt::format(" for field `{}`", key_); }

    bool value(std::string_view what) {
        if (depth_ == 0) return fail_with(fmt::format("invalid type: {}, expected struct Manifest", what));
        // Only an object can be deeper than 1, since the array form refuses nested values;
        // anything there sits under an unused key.
        if (depth_ > 1 || skippable()) return true;
        return fail_with(fmt::format("invalid type: {}, expected a string{}", what, where()));
    }
    bool array_element(std::string& s) {
        // Stops at the seventh element, which keeps the index into field() at 5 or below.
        if (count_ >= 6) return fail_with("invalid length 7, expected struct Manifest with 6 elements");
        *field(count_++) = std::move(s);
        return true;
    }
    bool object_field(std::string& s) {
        const std::optional<std::size_t> i = key_index();
        if (!i) return true;
        // Only keys the manifest uses are checked; an unknown key may repeat.
        if (seen_[*i]) return fail_with(fmt::format("duplicate field `{}`", kKeys[*i]));
        seen_[*i] = true;
        *field(*i) = std::move(s);
        return true;
    }
    bool end() {
        --depth_;
        return true;
    }
    bool fail_with(std::string text) {
        // The first text wins, so a later report cannot hide the original cause.
        if (error_.empty()) error_ = std::move(text);
        return false;
    }

    // 0 outside the root, 1 directly inside it, more within a skipped value.
    int depth_ = 0;
    bool array_ = false;
    std::size_t count_ = 0;
    std::array<bool, 6> seen_{};
    std::string key_;
    Manifest manifest_;
    std::string error_;
};

}  // namespace

std::string_view trim_ascii(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

// "v1.4.0-beta.2" gives 1.4.0 marked as a pre-release, and "1.4" is accepted with patch left at
// its initial value.
std::optional<ReleaseVersion> parse_release_version(std::string_view text) {
    std::string_view rest = trim_ascii(text);
    while (!rest.empty() && rest.front() == 'v') rest.remove_prefix(1);
    ReleaseVersion v;
    if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
        v.pre_release = true;
        // The suffix is dropped before the dots are split, so "beta.2" does not count as further
        // parts, and two pre-releases of the same number compare as equal.
        rest = rest.substr(0, dash);
    }
    std::array<std::uint32_t*, 3> parts = {&v.major, &v.minor, &v.patch};
    std::size_t index = 0;
    while (true) {
        if (index == parts.size()) return std::nullopt;  // a fourth part
        const std::size_t dot = rest.find('.');
        // Without another dot the count is npos and the rest is taken whole. An empty part, as in
        // "1..2" or "1.2.", makes the version invalid.
        const std::optional<std::uint32_t> n = parse_u32_part(rest.substr(0, dot));
        if (!n) return std::nullopt;
        *parts[index++] = *n;
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return v;
}

// The pre-release mark is left out: 1.4.0-beta also prints as 1.4.0.
std::string release_version_text(const ReleaseVersion& v) {
    return fmt::format("{}.{}.{}", v.major, v.minor, v.patch);
}

bool release_is_newer(const ReleaseVersion& remote, const ReleaseVersion& current) {
    if (remote.major != current.major) return remote.major > current.major;
    if (remote.minor != current.minor) return remote.minor > current.minor;
    if (remote.patch != current.patch) return remote.patch > current.patch;
    // With equal numbers only a full release replaces a pre-release: 1.4.0 is newer than
    // 1.4.0-beta, but not the other way round.
    return current.pre_release && !remote.pre_release;
}

std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text) {
    const std::string_view s = trim_ascii(text);
    // An even length keeps s[i + 1] in range below. Empty text passes and gives an empty vector,
    // not a failure.
    if (s.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(s.size() / 2);
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const int hi = hex_digit(s[i]);
        const int lo = hex_digit(s[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The first digit is the high half: "a7" becomes 10 * 16 + 7 = 167.
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return out;
}

std::string hex_encode(const std::uint8_t* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 15]);
    }
    return out;
}

Result<Manifest> parse_manifest(std::string_view body) {
    ManifestSax sax;
    try {
        // The returned bool can be ignored because every handler that returns false has stored its
        // text through fail_with, which result() reports. Strict mode also refuses text after the
        // root value.
        nlohmann::json::sax_parse(body.begin(), body.end(), &sax, nlohmann::json::input_format_t::json,
                                  /*strict=*/true);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return sax.result();
}

std::optional<HttpsAddress> split_https_url(std::string_view address) {
    constexpr std::string_view kScheme = "https://";
    if (!address.starts_with(kScheme)) return std::nullopt;
    std::string_view rest = address.substr(kScheme.size());
    // With no slash, slash is npos: the host takes all the rest and the path stays "/".
    const std::size_t slash = rest.find('/');
    std::string_view host = rest.substr(0, slash);
    std::string path = "/";
    if (slash != std::string_view::npos) path.append(rest.substr(slash + 1));
    if (host.empty()) return std::nullopt;
    // Cuts off a port, so "name:8443/x" gives host "name" and path "/x"; the port to use comes
    // from HttpsRequest.
    host = host.substr(0, host.find(':'));
    return HttpsAddress{std::string(host), std::move(path)};
}

std::vector<std::string> download_routes(std::string_view address, const UpdateSettings& settings) {
    std::vector<std::string> routes;
    const std::string_view root = settings.code_host_root;
    // Mirrors apply only to addresses that begin with the configured root. Each non-empty prefix
    // goes before the full address, scheme included, so two of them give three routes.
    if (!root.empty() && address.substr(0, root.size()) == root) {
        for (const std::string& prefix : settings.mirror_prefixes) {
            if (!prefix.empty()) routes.push_back(prefix + std::string(address));
        }
    }
    // The direct address comes last, as the fallback, and keeps the list from ever being empty.
    routes.emplace_back(address);
    return routes;
}

}  // namespace velmora

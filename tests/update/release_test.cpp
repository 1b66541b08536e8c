// Versions, hexadecimal text, the manifest's JSON forms and the download routes.
#include "update/release.h"

#include <gtest/gtest.h>

#include "support/update_signing.h"
#include "update/update_settings.h"

namespace velmora {
namespace {

// Checks the text handling behind an update one function at a time, mostly by tables that pair an
// input with the value, refusal or error text expected. The tests share no state and need no
// network. Refused inputs stand beside accepted ones to pin where each limit lies. Here, missing
// parts count as 0, outer spaces and leading lower-case v's are dropped, and a dash starts a
// suffix that survives only as a flag. Each number must fit 32 bits, so 4294967295 passes and
// 4294967296 does not.
TEST(ReleaseVersion, ParsesTheAcceptedForms) {
    struct Case {
        const char* text;
        std::optional<ReleaseVersion> want;
    };
    const Case cases[] = {
        {"1.2.1", ReleaseVersion{1, 2, 1, false}},
        {"v1.3", ReleaseVersion{1, 3, 0, false}},
        {"vv2", ReleaseVersion{2, 0, 0, false}},
        {"  1.2.1-beta.2 ", ReleaseVersion{1, 2, 1, true}},
        {"+1.+0.7", ReleaseVersion{1, 0, 7, false}},
        {"4294967295.0.0", ReleaseVersion{4294967295u, 0, 0, false}},
        {"", std::nullopt},
        {"v", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"1..2", std::nullopt},
        {"1.2.", std::nullopt},
        {"+", std::nullopt},
        {"1.-2", std::nullopt},  // the dash starts the suffix, leaving "1." before it
        {"V1.2", std::nullopt},
        {"1.2a", std::nullopt},
        {"4294967296", std::nullopt},
        {"1. 2", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_release_version(c.text), c.want) << c.text;
    // The text form writes all three numbers and drops both the v and the suffix.
    EXPECT_EQ(release_version_text(*parse_release_version("v1.3-rc1")), "1.3.0");
}

TEST(ReleaseVersion, NewerComparesNumbersThenThePreReleaseFlag) {
    const ReleaseVersion current = *parse_release_version("1.2.1");
    // 1.10.0 is here because parts compare as numbers: 10 is above 2, though as text "10" sorts
    // before "2".
    for (const char* newer : {"1.2.2", "1.3", "v2", "1.10.0"})
        EXPECT_TRUE(release_is_newer(*parse_release_version(newer), current)) << newer;
    // 1.1.99 loses on its second number, so the 99 is not reached.
    for (const char* not_newer : {"1.2.1", "1.2.1-rc1", "1.2.0", "0.9.9", "1.1.99"})
        EXPECT_FALSE(release_is_newer(*parse_release_version(not_newer), current)) << not_newer;
    EXPECT_TRUE(release_is_newer(*parse_release_version("1.2.1"), *parse_release_version("1.2.1-beta")));
    // Only the presence of a suffix is kept, so rc2 and rc1 compare as equal and neither is newer.
    EXPECT_FALSE(release_is_newer(*parse_release_version("1.2.1-rc2"), *parse_release_version("1.2.1-rc1")));
}

TEST(HexDecode, AcceptsPairsOfEitherCaseOnly) {
    EXPECT_EQ(hex_decode(" 0aFf\n"), (std::vector<std::uint8_t>{0x0a, 0xff}));
    // Empty text decodes to an empty list, not to a refusal, so a caller that needs a certain
    // length must check it.
    EXPECT_EQ(hex_decode(""), std::vector<std::uint8_t>{});
    EXPECT_EQ(hex_decode("abc"), std::nullopt);
    EXPECT_EQ(hex_decode("0g"), std::nullopt);
    // Four characters, an even count, so it is the inner space that is refused; spaces are dropped
    // only at the ends.
    EXPECT_EQ(hex_decode("0 a0"), std::nullopt);
    const std::uint8_t bytes[] = {0x00, 0x7f, 0xab};
    EXPECT_EQ(hex_encode(bytes, 3), "007fab");
}

TEST(ParseManifest, ObjectAndArrayForms) {
    struct Case {
        const char* body;
        const char* error;  // nullptr: parses
    };
    // In the object form pub_date and notes may be left out, but must be strings when present, and
    // unknown fields are skipped whatever they hold. The array form goes by position and needs
    // exactly six elements.
    const Case cases[] = {
        {R"({"version":"1.3.0","pub_date":"d","notes":"n","url":"https://h/a","sha256":"ab","signature":"cd"})",
         nullptr},
        {R"( {"version":"1","url":"u","sha256":"s","signature":"g"} )", nullptr},
        {R"({"version":"1","url":"u","sha256":"s","signature":"g","extra":{"a":[1,2,{"b":null}]},"n":5})",
         nullptr},
        {R"(["1","d","n","u","s","g"])", nullptr},
        {R"({"url":"u","sha256":"s","signature":"g"})", "missing field `version`"},
        {R"({"version":"1","sha256":"s","signature":"g"})", "missing field `url`"},
        {R"({"version":"1","url":"u","signature":"g"})", "missing field `sha256`"},
        {R"({"version":"1","url":"u","sha256":"s"})", "missing field `signature`"},
        {R"({"version":"1","version":"2","url":"u","sha256":"s","signature":"g"})",
         "duplicate field `version`"},
        {R"({"version":1,"url":"u","sha256":"s","signature":"g"})",
         "invalid type: an integer, expected a string for field `version`"},
        {R"({"version":"1","notes":null,"url":"u","sha256":"s","signature":"g"})",
         "invalid type: null, expected a string for field `notes`"},
        {R"(["1","d","n","u","s"])", "invalid length 5, expected struct Manifest with 6 elements"},
        {R"(["1","d","n","u","s","g","x"])", "invalid length 7, expected struct Manifest with 6 elements"},
        {R"(["1","d","n","u","s",7])", "invalid type: an integer, expected a string"},
        {R"("1.3.0")", "invalid type: a string, expected struct Manifest"},
    };
    for (const Case& c : cases) {
        const Result<Manifest> m = parse_manifest(c.body);
        if (!c.error) {
            // The message after << is evaluated only on failure, so error() is not called on a
            // result that holds a value.
            EXPECT_TRUE(m.has_value()) << c.body << ": " << m.error();
        } else {
            // Stops the test before error() is read from a result that has none.
            ASSERT_FALSE(m.has_value()) << c.body;
            EXPECT_EQ(m.error(), c.error) << c.body;
        }
    }
    // Six different values, so two swapped positions would show.
    const Result<Manifest> arr = parse_manifest(R"(["1","d","n","u","s","g"])");
    EXPECT_EQ(*arr, (Manifest{"1", "d", "n", "u", "s", "g"}));
}

TEST(ParseManifest, MalformedJsonIsRefusedWithTheParsersMessage) {
    // In turn: no text, an unclosed object, a trailing comma, text after a complete object, and a
    // byte that is never valid UTF-8.
    for (const char* body :
         {"", "{", R"({"version":"1",})", R"({"version":"1","url":"u","sha256":"s","signature":"g"} x)",
          "{\"version\":\"\xff\",\"url\":\"u\",\"sha256\":\"s\",\"signature\":\"g\"}"}) {
        const Result<Manifest> m = parse_manifest(body);
        ASSERT_FALSE(m.has_value()) << body;
        // The wording belongs to the parser, so only its presence is checked.
        EXPECT_FALSE(m.error().empty());
    }
}

TEST(DownloadRoutes, MirrorsOnlyForTheCodeHost) {
    const UpdateSettings s = test::test_update_settings("https://code.example/");
    // A mirror route is the mirror's prefix followed by the whole original address, and the
    // address itself comes last.
    EXPECT_EQ(download_routes("https://code.example/o/r/x.exe", s),
              (std::vector<std::string>{"https://code.example/m1/https://code.example/o/r/x.exe",
                                        "https://code.example/m2/https://code.example/o/r/x.exe",
                                        "https://code.example/m3/https://code.example/o/r/x.exe",
                                        "https://code.example/o/r/x.exe"}));
    EXPECT_EQ(download_routes("https://other.example/x.exe", s),
              std::vector<std::string>{"https://other.example/x.exe"});
    // The root is compared over its whole length, byte for byte.
    EXPECT_EQ(download_routes("https://code.example", s).size(), 1u);
    EXPECT_EQ(download_routes("https://CODE.example/x", s).size(), 1u);
}

TEST(SplitHttpsUrl, HostWithoutPortAndPath) {
    // The port is accepted but not returned; the settings carry the port separately.
    EXPECT_EQ(split_https_url("https://example-host:8443/a/b"), (HttpsAddress{"example-host", "/a/b"}));
    EXPECT_EQ(split_https_url("https://example-host"), (HttpsAddress{"example-host", "/"}));
    // The split is at the first slash after the host, so the address nested in a mirror route
    // stays whole in the path.
    EXPECT_EQ(split_https_url("https://h/m1/https://h/x.json"), (HttpsAddress{"h", "/m1/https://h/x.json"}));
    for (const char* refused :
         {"http://example-host/a", "HTTPS://example-host/a", "https:///a", "https://", "ftp://x"})
        EXPECT_EQ(split_https_url(refused), std::nullopt) << refused;
}

TEST(BuiltInUpdateSettings, AreUsable) {
    const UpdateSettings& s = built_in_update_settings();
    EXPECT_EQ(s.signing_tag.size(), 17u);
    EXPECT_TRUE(s.manifest_url.ends_with("/releases/latest/download/latest.json"));
    // Mirrors are used only for addresses under the root, so a manifest address outside it would
    // be left with a single route.
    EXPECT_TRUE(s.manifest_url.starts_with(s.code_host_root));
    // The closing slash ends the host name; without it the prefix would also match a longer host
    // that begins the same way.
    EXPECT_TRUE(s.code_host_root.ends_with("/"));
    EXPECT_EQ(s.https_port, 443);
    const auto key = hex_decode(s.public_key_hex);
    // Must stop the test on failure, because the next check reads 32 bytes through the pointer.
    ASSERT_TRUE(key && key->size() == 32);
    // Not every 32 bytes make a usable Ed25519 key, so a mistyped digit can pass the length check
    // and still fail here.
    EXPECT_EQ(crypto_core_ed25519_is_valid_point(key->data()), 1);
}

}  // namespace
}  // namespace velmora

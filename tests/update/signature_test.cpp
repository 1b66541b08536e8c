// Strict Ed25519: the RFC 8032 vectors, refused keys and signatures, and the manifest's signed message.
#include "update/signature.h"

#include <gtest/gtest.h>

#include "support/update_signing.h"
#include "update/manifest_check.h"
#include "update/release.h"

namespace velmora {
namespace {

// Tests signature checking at two levels: the raw Ed25519 verifier on byte arrays, and the
// manifest check that builds a signed text and reports why it refuses one. The first table entry
// also supplies the real key and the S that later tests alter. The manifest tests sign a release
// through the support helper, then change one part of a copy, so a refusal points at that part.
// The last test feeds the streaming hash in pieces.
std::vector<std::uint8_t> unhex(std::string_view s) { return *hex_decode(s); }
// The verifier takes its message as text, so the decoded bytes are packed into a string: 72
// becomes the single byte 0x72, and an empty message stays empty.
std::string bytes_text(std::string_view hex) {
    const auto b = unhex(hex);
    return std::string(b.begin(), b.end());
}

// All three fields are hex. The signature's 128 digits decode to 64 bytes, R in bytes 0 to 31 and
// S in bytes 32 to 63, and later tests rely on that layout.
struct Vector {
    const char* public_key;
    const char* message;
    const char* signature;
};
// RFC 8032, section 7.1, tests 1 to 3.
const Vector kRfc8032[] = {
    {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f"
     "0595bbe2465"
     "5141438e7a100b"},
    {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2ea"
     "eb4302aee"
     "b00d291612bb0c00"},
    {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e"
     "9716ed28d"
     "c027beceea1ec40a"},
};

TEST(Ed25519Strict, AcceptsTheRfc8032VectorsAndNothingChanged) {
    for (const Vector& v : kRfc8032) {
        const auto pk = unhex(v.public_key);
        auto sig = unhex(v.signature);
        const std::string msg = bytes_text(v.message);
        EXPECT_TRUE(ed25519_verify_strict(pk, sig, msg)) << v.signature;
        EXPECT_FALSE(ed25519_verify_strict(pk, sig, msg + "x"));
        // Byte 10 lies in R, so one bit of R is wrong while the key, S and message stay valid.
        sig[10] ^= 0x01;
        EXPECT_FALSE(ed25519_verify_strict(pk, sig, msg));
    }
}

TEST(Ed25519Strict, RefusesANonCanonicalS) {
    // S + l verifies under the loose equation; the strict form needs S below the group order l.
    const std::uint8_t l[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
    const Vector& v = kRfc8032[0];
    auto sig = unhex(v.signature);
    unsigned carry = 0;
    // Adds l to S in place, lowest byte first. Byte 0 gives 0x5f + 0xed = 0x14c, so 0x4c is stored
    // and 1 is carried; byte 31 gives 0x0b + 0x10 = 0x1b, so the sum still fits in 32 bytes and no
    // carry is lost.
    for (int i = 0; i < 32; ++i) {
        const unsigned sum = sig[32 + i] + l[i] + carry;
        sig[32 + i] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
    }
    EXPECT_FALSE(ed25519_verify_strict(unhex(v.public_key), sig, ""));
    auto top = unhex(v.signature);
    // The last byte of S goes from 0x0b to 0x8b, which puts S far above l, a little over 2^252.
    top[63] |= 0x80;
    EXPECT_FALSE(ed25519_verify_strict(unhex(v.public_key), top, ""));
}

TEST(Ed25519Strict, RefusesSmallOrderAndNonCanonicalPoints) {
    // y = 1 in little-endian order with the sign bit of x clear: the neutral point.
    const std::string identity = "0100000000000000000000000000000000000000000000000000000000000000";
    const std::string order_four = "0000000000000000000000000000000000000000000000000000000000000000";
    const std::string y_is_p =
        "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f";  // 0, not reduced
    // With the identity as key and R, S = 0 satisfies [S]B = R + [k]A for every message.
    const std::string zero_s(64, '0');
    for (const std::string& key : {identity, order_four, y_is_p}) {
        EXPECT_FALSE(ed25519_verify_strict(unhex(key), unhex(identity + zero_s), "anything")) << key;
        EXPECT_FALSE(ed25519_verify_strict(unhex(key), unhex(order_four + zero_s), "anything")) << key;
    }
    // A small-order R with a real key.
    EXPECT_FALSE(ed25519_verify_strict(unhex(kRfc8032[0].public_key), unhex(identity + zero_s), ""));
}

TEST(ManifestSignature, CoversTheTagVersionAndLowerCaseDigest) {
    const UpdateSettings s = test::test_update_settings();
    const std::string sha(64, 'a');
    Manifest m = test::signed_manifest("v1.3.0", "https://localhost/x.exe", sha);
    EXPECT_TRUE(verify_manifest_signature(s, m));
    // AB is signed as ab, which is why the upper-case digest further down still verifies.
    EXPECT_EQ(manifest_signed_message("t", "v1", "AB"), "t\nv1\nab");

    Manifest upper_sig = m;
    upper_sig.signature = ascii_lower(m.signature);
    for (char& c : upper_sig.signature) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(verify_manifest_signature(s, upper_sig));

    Manifest upper_sha = m;
    upper_sha.sha256 = std::string(64, 'A');
    EXPECT_TRUE(verify_manifest_signature(s, upper_sha));

    const char* bad = "更新清单验签失败（可能被篡改，或公钥与本版本不匹配）";
    Manifest changed = m;
    changed.version = "v1.3.1";
    EXPECT_EQ(verify_manifest_signature(s, changed).error(), bad);
    Manifest url_changed = m;  // the address is not signed: the digest protects the download
    url_changed.url = "https://localhost/y.exe";
    EXPECT_TRUE(verify_manifest_signature(s, url_changed));

    UpdateSettings other_tag = s;
    // The tag is the first line of the signed text, so a signature made under one tag does not
    // verify under another.
    other_tag.signing_tag = "velmora-other-tag";
    EXPECT_EQ(verify_manifest_signature(other_tag, m).error(), bad);
}

TEST(ManifestSignature, ErrorTextsOfTheKeyAndSignature) {
    const UpdateSettings good = test::test_update_settings();
    const Manifest m = test::signed_manifest("1.3.0", "https://localhost/x.exe", std::string(64, 'b'));
    struct Case {
        std::string key;
        std::string signature;
        std::string error;
    };
    // The two cut signatures fail differently: 126 digits decode to 63 bytes, a wrong length,
    // while 127 digits cannot be paired into bytes and are refused as hex. The keys step the same
    // way through format, length and point checks.
    const Case cases[] = {
        {"zz", m.signature, "内置更新公钥格式非法"},
        {"abcd", m.signature, "内置更新公钥长度非法"},
        {"0100000000000000000000000000000000000000000000000000000000000000", m.signature,
         "更新公钥无效：not a canonical Ed25519 point of prime order"},
        {good.public_key_hex, m.signature.substr(0, 126), "清单签名长度应为 64 字节"},
        {good.public_key_hex, m.signature.substr(0, 127), "清单签名不是合法十六进制"},
        {good.public_key_hex, "x" + m.signature.substr(1), "清单签名不是合法十六进制"},
    };
    for (const Case& c : cases) {
        UpdateSettings s = good;
        s.public_key_hex = c.key;
        Manifest changed = m;
        changed.signature = c.signature;
        const Result<void> r = verify_manifest_signature(s, changed);
        ASSERT_FALSE(r.has_value()) << c.error;
        EXPECT_EQ(r.error(), c.error);
    }
}

// One byte and then two must hash like the single input abc, so the state has to carry over
// between the calls.
TEST(Sha256Stream, MatchesTheKnownDigestInPieces) {
    Sha256Stream sha;
    const std::string a = "a", bc = "bc";
    sha.update({reinterpret_cast<const std::uint8_t*>(a.data()), 1});
    sha.update({reinterpret_cast<const std::uint8_t*>(bc.data()), 2});
    EXPECT_EQ(sha.finish_hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace velmora

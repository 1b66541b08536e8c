// update_signing.h: the test side of release signing: a key pair from RFC 8032's first test seed, the
// settings that trust it with loopback addresses, and manifests signed with it.
#pragma once

#include <sodium.h>

#include <array>
#include <ostream>
#include <string>
#include <string_view>

#include "update/release.h"
#include "update/signature.h"
#include "update/update_settings.h"
#include "update/update_state.h"

namespace velmora {

// Readable failure messages for state comparisons.
inline void PrintTo(const UpdateState& s, std::ostream* os) {
    *os << "UpdateState{" << static_cast<int>(s.kind) << ", \"" << s.text << "\", "
        << static_cast<int>(s.percent) << "}";
}

}  // namespace velmora

namespace velmora::test {

inline constexpr char kTestSeedHex[] = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
inline constexpr char kTestPublicKeyHex[] =
    "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
inline constexpr char kTestTag[] = "velmora-test-tag1";  // 17 characters

inline UpdateSettings test_update_settings(std::string root = "https://localhost/") {
    UpdateSettings s;
    s.manifest_url = root + "owner/velmora/releases/latest/download/latest.json";
    s.code_host_root = root;
    s.mirror_prefixes = {root + "m1/", root + "m2/", root + "m3/"};
    s.public_key_hex = kTestPublicKeyHex;
    s.signing_tag = kTestTag;
    return s;
}

inline std::string sign_release(std::string_view version, std::string_view sha256,
                                std::string_view tag = kTestTag) {
    if (sodium_init() < 0) return {};
    const auto seed = *hex_decode(kTestSeedHex);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(pk, sk, seed.data());
    const std::string message = manifest_signed_message(tag, version, sha256);
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         sk);
    return hex_encode(sig, sizeof sig);
}

inline Manifest signed_manifest(std::string version, std::string url, std::string sha256) {
    Manifest m{std::move(version), "2026-01-01", "notes", std::move(url), std::move(sha256), {}};
    m.signature = sign_release(m.version, m.sha256);
    return m;
}

// The object form of a manifest as a release would publish it.
inline std::string manifest_json(const Manifest& m) {
    return "{\"version\":\"" + m.version + "\",\"pub_date\":\"" + m.pub_date + "\",\"notes\":\"" + m.notes +
           "\",\"url\":\"" + m.url + "\",\"sha256\":\"" + m.sha256 + "\",\"signature\":\"" + m.signature +
           "\"}";
}

}  // namespace velmora::test

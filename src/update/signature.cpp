// signature.cpp: libsodium's strict Ed25519 verification and SHA-256 for the updater.
#include "update/signature.h"

#include <fmt/format.h>

#include "update/release.h"
#include "update/update_settings.h"

namespace velmora {
namespace {

constexpr char kBadSignature[] = "更新清单验签失败（可能被篡改，或公钥与本版本不匹配）";

// sodium_init is thread-safe and idempotent; its failure leaves the library unusable, which every
// caller then reports as a failed check rather than trusting anything.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

std::string manifest_signed_message(std::string_view tag, std::string_view version, std::string_view sha256) {
    std::string m;
    m.reserve(tag.size() + version.size() + sha256.size() + 2);
    m.append(tag).append("\n").append(version).append("\n").append(ascii_lower(sha256));
    return m;
}

bool ed25519_verify_strict(std::span<const std::uint8_t> public_key, std::span<const std::uint8_t> signature,
                           std::string_view message) {
    if (!sodium_ready()) return false;
    if (public_key.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES)
        return false;
    // libsodium's verify refuses a non-canonical S, a small-order R and a small-order or non-canonical key,
    // and compares the encoding of [S]B - [k]A with R byte for byte, which no non-point R can equal.
    return crypto_sign_verify_detached(signature.data(),
                                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                       public_key.data()) == 0;
}

Result<void> verify_release_signature(const UpdateSettings& settings, std::string_view version,
                                      std::string_view sha256, std::string_view signature_hex) {
    const std::optional<std::vector<std::uint8_t>> key = hex_decode(settings.public_key_hex);
    if (!key) return fail("内置更新公钥格式非法");
    if (key->size() != crypto_sign_PUBLICKEYBYTES) return fail("内置更新公钥长度非法");
    if (!sodium_ready()) return fail(fmt::format("更新公钥无效：{}", "the crypto library failed to start"));
    if (!crypto_core_ed25519_is_valid_point(key->data())) {
        return fail(fmt::format("更新公钥无效：{}", "not a canonical Ed25519 point of prime order"));
    }
    const std::optional<std::vector<std::uint8_t>> sig = hex_decode(signature_hex);
    if (!sig) return fail("清单签名不是合法十六进制");
    if (sig->size() != crypto_sign_BYTES) return fail("清单签名长度应为 64 字节");
    if (!ed25519_verify_strict(*key, *sig, manifest_signed_message(settings.signing_tag, version, sha256))) {
        return fail(kBadSignature);
    }
    return ok();
}

Result<void> verify_manifest_signature(const UpdateSettings& settings, const Manifest& manifest) {
    return verify_release_signature(settings, manifest.version, manifest.sha256, manifest.signature);
}

Sha256Stream::Sha256Stream() { crypto_hash_sha256_init(&state_); }

void Sha256Stream::update(std::span<const std::uint8_t> bytes) {
    crypto_hash_sha256_update(&state_, bytes.data(), bytes.size());
}

std::string Sha256Stream::finish_hex() {
    std::uint8_t digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state_, digest);
    return hex_encode(digest, sizeof(digest));
}

}  // namespace velmora

// signature.h: the release manifest's Ed25519 signature (RFC 8032, strict: canonical S, no small-order
// key or R) over the signing tag, the version text as received and the lower-case digest.
#pragma once

#include <sodium.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace velmora {

struct Manifest;
struct UpdateSettings;

// tag "\n" version "\n" lower-case sha256, without a final line break.
std::string manifest_signed_message(std::string_view tag, std::string_view version, std::string_view sha256);

// The strict check itself: true only for a valid signature of `message` by `public_key`.
bool ed25519_verify_strict(std::span<const std::uint8_t> public_key, std::span<const std::uint8_t> signature,
                           std::string_view message);

// Checks the built-in key, then the signature of (version, sha256); the error is the text the Failed
// state carries.
Result<void> verify_release_signature(const UpdateSettings& settings, std::string_view version,
                                      std::string_view sha256, std::string_view signature_hex);
Result<void> verify_manifest_signature(const UpdateSettings& settings, const Manifest& manifest);

// SHA-256 of bytes fed in pieces, for downloads and copies that are hashed as they are written.
class Sha256Stream {
  public:
    Sha256Stream();
    void update(std::span<const std::uint8_t> bytes);
    // 64 lower-case hexadecimal digits; the stream is spent afterwards.
    std::string finish_hex();

  private:
    crypto_hash_sha256_state state_;
};

}  // namespace velmora

// update_settings.h: where the updater looks for releases and whom it trusts. The program's values are
// build settings (CMake cache variables compiled into update_settings.cpp); tests pass their own.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace velmora {

// The version of this program, compared with every release.
inline constexpr char kCurrentVersion[] = "1.2.1";

struct UpdateSettings {
    // An https address whose path ends in "/releases/latest/download/latest.json".
    std::string manifest_url;
    // The code host's https root with its trailing slash: addresses below it can be served by mirrors.
    std::string code_host_root;
    // Mirror prefixes in the order they are tried; each is followed by the complete address.
    std::array<std::string, 3> mirror_prefixes;
    // The Ed25519 public key as 64 hexadecimal digits.
    std::string public_key_hex;
    // The 17-character line that begins every signed message.
    std::string signing_tag;
    std::string current_version = kCurrentVersion;
    // Every request goes to this port; a port written in an address is ignored. Only tests change it.
    std::uint16_t https_port = 443;
};

// The values this program was built with.
const UpdateSettings& built_in_update_settings();

}  // namespace velmora

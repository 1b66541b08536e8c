// update_settings.cpp: the build's update settings, from the header CMake generates. Built as a library
// of its own so a test program can link the same code with its own generated header.
#include "update/update_settings.h"

#include "update/build_settings.h"

namespace velmora {

const UpdateSettings& built_in_update_settings() {
    static const UpdateSettings settings{
        .manifest_url = VELMORA_UPDATE_MANIFEST_URL,
        .code_host_root = VELMORA_UPDATE_CODE_HOST_ROOT,
        .mirror_prefixes = {VELMORA_UPDATE_MIRROR_1, VELMORA_UPDATE_MIRROR_2, VELMORA_UPDATE_MIRROR_3},
        .public_key_hex = VELMORA_UPDATE_PUBLIC_KEY,
        .signing_tag = VELMORA_UPDATE_SIGNING_TAG,
    };
    return settings;
}

}  // namespace velmora

// Fuzzes what the updater reads from outside: a manifest body from any route, a pending-update marker from
// a folder other processes can write, and version and hexadecimal texts. Nothing may crash, and whatever
// parses must come back the same when written and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/release.h"
#include "update/staging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)velmora::parse_manifest(bytes);
    if (const auto m = velmora::parse_pending_marker(bytes)) {
        const auto text = velmora::pending_marker_text(*m);
        if (text) {
            const auto again = velmora::parse_pending_marker(*text);
            if (!again || again->manifest_version != m->manifest_version || again->sha256 != m->sha256)
                std::abort();
        }
    }
    if (const auto v = velmora::parse_release_version(bytes)) {
        const auto back = velmora::parse_release_version(velmora::release_version_text(*v));
        if (!back || back->major != v->major || back->minor != v->minor || back->patch != v->patch)
            std::abort();
    }
    if (const auto b = velmora::hex_decode(bytes)) {
        if (velmora::hex_decode(velmora::hex_encode(b->data(), b->size())) != *b) std::abort();
    }
    (void)velmora::split_https_url(bytes);
    return 0;
}

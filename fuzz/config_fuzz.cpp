// config_fuzz.cpp: any bytes as a configuration file. Loading must not crash, and whatever record it gives
// must be written as a file that loads back to the same record and is written again byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/config_load.h"
#include "config/config_save.h"

namespace {

// The read-only legacy fields are never written; the migrations have consumed what they mean.
velmora::Config without_legacy(velmora::Config c) {
    c.hotkey.modifiers = 0;
    c.quick_save.template_.reset();
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmora::Config first = velmora::load_config_text(text);
    const std::string written = velmora::config_to_toml_text(first);
    const velmora::LoadedConfig back = velmora::load_config_text_checked(written);
    if (back.rejected || back.config != without_legacy(first)) std::abort();
    if (velmora::config_to_toml_text(back.config) != written) std::abort();
    return 0;
}

// Fuzzes what a pin reads from the clipboard: the same bytes as a CF_DIB block and as a "PNG" block. Any
// bytes are read or refused without a crash, a hang or an allocation above the clipboard's pixel limit,
// and whatever is read is an image within the limit whose pixel bytes fit its sides. The first byte picks
// a CF_DIB header kind so short inputs reach the row checks: 0 leaves the bytes as they are, 1 and 2 put
// a 40-byte header (24 or 32 bits) in front, with the next bytes as width, height and compression. Run it
// with -malloc_limit_mb=300, just above the largest image (2^26 pixels x 4 bytes = 256 MiB).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "pin/clipboard_image.h"

namespace {

void check(const velmora::Result<velmora::StraightRgbaImage>& image) {
    using namespace velmora;
    if (!image) {
        if (image.error().empty()) std::abort();
        return;
    }
    const std::uint64_t w = image->width(), h = image->height();
    if (!clipboard_image_size_ok(w, h) || image->bytes().size() != w * h * 4) std::abort();
}

std::vector<std::uint8_t> with_header(const std::uint8_t* data, std::size_t size, std::uint16_t bits) {
    std::vector<std::uint8_t> out(40, 0);
    out[0] = 40;
    out[12] = 1;
    out[14] = static_cast<std::uint8_t>(bits);
    // Width and height from the input, small enough that most inputs carry their rows.
    if (size >= 2) out[4] = data[0] % 64, out[8] = data[1];
    if (size >= 3) out[9] = (data[2] & 1) ? 0xFF : 0, out[10] = out[11] = out[9];  // top-down as negative
    if (size >= 4) out[16] = data[3] % 5;                                          // compression 0 to 4
    const std::size_t skip = size < 4 ? size : 4;
    out.insert(out.end(), data + skip, data + size);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    if (size == 0) return 0;
    const std::uint8_t kind = data[0] % 3;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    check(decode_clipboard_png(rest));
    if (kind == 0) {
        check(parse_clipboard_dib(rest));
    } else {
        const std::vector<std::uint8_t> block = with_header(rest.data(), rest.size(), kind == 1 ? 24 : 32);
        check(parse_clipboard_dib(block));
    }
    return 0;
}

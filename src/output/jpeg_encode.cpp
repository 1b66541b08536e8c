// jpeg_encode.cpp: JPEG through libjpeg-turbo into memory. libjpeg reports errors by longjmp, so the part
// that may jump holds no object with a destructor.
#include <fmt/format.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>  // jpeglib.h uses FILE and size_t without including their headers
#include <cstdlib>
#include <cstring>
#include <new>

#include "output/image_encode.h"

namespace velmora {
namespace {

struct ErrorJump {
    jpeg_error_mgr mgr;  // first, so libjpeg's pointer to it is a pointer to this
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void on_error(j_common_ptr c) {
    auto* e = reinterpret_cast<ErrorJump*>(c->err);
    e->mgr.format_message(c, e->message);
    std::longjmp(e->jump, 1);
}

// Warnings (a corrupt-data notice and the like) do not stop compression.
void on_message(j_common_ptr, int) {}

// Returns false with err.message set; on success buf/len hold libjpeg's malloc'ed output.
bool compress(const StraightRgbaImage& image, const JpegSettings& s, ErrorJump& err, unsigned char** buf,
              unsigned long* len) {
    jpeg_compress_struct c;
    std::memset(&c, 0, sizeof c);
    c.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = on_error;
    err.mgr.emit_message = on_message;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        std::free(*buf);
        *buf = nullptr;
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, buf, len);
    c.image_width = image.width();
    c.image_height = image.height();
    c.input_components = 4;
    c.in_color_space = JCS_EXT_RGBA;  // libjpeg-turbo reads the fourth byte and ignores it
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, s.quality < 1 ? 1 : s.quality > 100 ? 100 : s.quality, TRUE);
    c.optimize_coding = FALSE;  // the standard Huffman tables
    const int luma = s.subsampling == ChromaSubsampling::Half420 ? 2 : 1;
    c.comp_info[0].h_samp_factor = luma;
    c.comp_info[0].v_samp_factor = luma;
    c.comp_info[1].h_samp_factor = c.comp_info[1].v_samp_factor = 1;
    c.comp_info[2].h_samp_factor = c.comp_info[2].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.row(c.next_scanline));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

}  // namespace

Result<std::vector<std::uint8_t>> encode_jpeg(const StraightRgbaImage& image, const JpegSettings& settings) {
    if (image.width() > kMaxJpegSide || image.height() > kMaxJpegSide)
        return fail(fmt::format("{} x {} exceeds the JPEG encoder's limit of {} pixels per side",
                                image.width(), image.height(), kMaxJpegSide));
    if (image.empty()) return fail("the image has no pixels");
    ErrorJump err{};
    unsigned char* buf = nullptr;
    unsigned long len = 0;
    if (!compress(image, settings, err, &buf, &len)) return fail(err.message);
    try {
        std::vector<std::uint8_t> out(buf, buf + len);
        std::free(buf);
        return out;
    } catch (const std::bad_alloc&) {
        std::free(buf);
        return fail("out of memory");
    }
}

}  // namespace velmora

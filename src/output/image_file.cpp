// image_file.cpp: choosing the format, encoding, and the staged write with its localized error texts.
#include "output/image_file.h"

#include "common/utf.h"
#include "i18n/texts.h"
#include "output/image_encode.h"
#include "render/canvas.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// On Windows the native path is already 16 bits per unit, so it is viewed as UTF-16 without a copy
// and then converted strictly. Elsewhere the native bytes are only checked and returned unchanged.
// None means the name isn't valid Unicode, which image_extension treats like a missing extension.
std::optional<std::string> strict_text(const fs::path& p) {
#ifdef _WIN32
    const std::wstring& w = p.native();
    return utf16_to_utf8_strict(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()));
#else
    if (!is_valid_utf8(p.native())) return std::nullopt;
    return p.native();
#endif
}

std::string app_text_with(AppText id, std::initializer_list<PlaceholderArg> args) {
    return fill_placeholders(app_text(id), args);
}

std::string write_failed(const fs::path& path, std::string_view e) {
    const std::string shown = display_path(path);
    return app_text_with(AppText::FileWriteFailed, {{"path", shown}, {"e", e}});
}

}  // namespace

std::optional<std::string> image_extension(const fs::path& path) {
    const fs::path name = path.filename();
    // Without this test ".." would pass the dot check below: its last dot is at index 1, which
    // would give an empty extension instead of none.
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    auto text = strict_text(name);
    if (!text) return std::nullopt;
    const std::size_t dot = text->rfind('.');
    // ".png" has its only dot at 0 and so has no extension, while "shot.PNG" has it at 4 and gives
    // "png". "shot." gives an empty string, not none.
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    std::string ext = text->substr(dot + 1);
    // Going byte by byte is sound in UTF-8, since the bytes of a multi-byte character lie outside
    // A to Z.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

Result<ImageFileFormat> image_file_format(const fs::path& path) {
    const std::optional<std::string> ext = image_extension(path);
    // An empty optional equals none of these literals, so a path without an extension falls
    // through to the error.
    if (ext == "png") return ImageFileFormat::Png;
    if (ext == "jpg" || ext == "jpeg") return ImageFileFormat::Jpeg;
    if (ext == "webp") return ImageFileFormat::Webp;
    const std::string shown = ext ? *ext : std::string(app_text(AppText::NoExtension));
    return fail(app_text_with(AppText::UnsupportedImageFormat, {{"ext", shown}}));
}

Result<void> PreparedImageFile::replace_target() {
    if (auto r = file_.replace(target_); !r) return fail(write_failed(target_, r.error()));
    return ok();
}

// A taken name is a successful result holding false, not an error, so place_under_free_name can
// offer the same finished file the next number.
Result<bool> PreparedImageFile::place_new(const fs::path& name) {
    auto r = file_.place_new(name);
    if (!r) return fail(write_failed(name, r.error()));
    return *r;
}

// The format check and the encoding come before the temporary file, so a failure in either leaves
// nothing on disk.
Result<PreparedImageFile> prepare_image_file(const StraightRgbaImage& image, const fs::path& path) {
    const auto format = image_file_format(path);
    if (!format) return fail(format.error());

    Result<std::vector<std::uint8_t>> bytes;
    switch (*format) {
        case ImageFileFormat::Png:
            bytes = encode_png(image, kFastPngSettings);
            if (!bytes) return fail(bytes.error());
            break;
        case ImageFileFormat::Jpeg:
            bytes = encode_jpeg(image, JpegSettings{});
            if (!bytes) return fail(app_text_with(AppText::JpegEncodeFailed, {{"e", bytes.error()}}));
            break;
        case ImageFileFormat::Webp:
            bytes = encode_webp_lossless(image);
            if (!bytes) return fail(app_text_with(AppText::WebpEncodeFailed, {{"e", bytes.error()}}));
            break;
    }

    auto staged = StagedFile::create_in(path.parent_path());
    if (!staged) {
        if (*format == ImageFileFormat::Jpeg) {
            const std::string shown = display_path(path);
            return fail(app_text_with(AppText::FileCreateFailed, {{"path", shown}, {"e", staged.error()}}));
        }
        return fail(write_failed(path, staged.error()));
    }
    if (auto w = staged->write(*bytes); !w) {
        // For JPEG a failed write shares the encoder's text, which takes only {e}, so the path
        // isn't passed.
        if (*format == ImageFileFormat::Jpeg)
            return fail(app_text_with(AppText::JpegEncodeFailed, {{"e", w.error()}}));
        return fail(write_failed(path, w.error()));
    }
    return PreparedImageFile(std::move(*staged), path);
}

Result<void> write_image_file(const StraightRgbaImage& image, const fs::path& path) {
    auto prepared = prepare_image_file(image, path);
    if (!prepared) return fail(prepared.error());
    return prepared->replace_target();
}

// The extension is never looked at: the bytes are PNG whatever the path is called.
Result<void> encode_pixmap_png(const Canvas& image, const fs::path& path) {
    auto straight = StraightRgbaImage::from_canvas(image);
    if (!straight) return fail(straight.error());
    auto bytes = encode_png(*straight, kLevel6PngSettings);
    if (!bytes) return fail(bytes.error());
    auto staged = StagedFile::create_in(path.parent_path());
    if (!staged) return fail(staged.error());
    if (auto w = staged->write(*bytes); !w) return w;
    return staged->replace(path);
}

}  // namespace velmora

// image_file.h: image files as the program writes them: the format by the path's extension, the fixed
// encoder settings, localized error texts ready for a message box or a toast, and writes that never
// destroy an existing file they fail to replace (every check and the whole encoding come first; the
// bytes go to a temporary name in the same folder that is renamed into place).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "output/rgba_image.h"
#include "common/staged_file.h"

namespace velmora {

class Canvas;

enum class ImageFileFormat : std::uint8_t { Png, Jpeg, Webp };

// The extension of the last component: the text after its last ".", none when it has no "." or only a
// leading one, or when the text is not valid Unicode. Lower-cased in ASCII only.
std::optional<std::string> image_extension(const std::filesystem::path& path);
// "png" / "jpg" / "jpeg" / "webp"; anything else is app text 32 (its {ext} = app text 33 when there is no
// extension at all).
Result<ImageFileFormat> image_file_format(const std::filesystem::path& path);

// An image encoded for its target path and already written to a temporary file beside it. Nothing
// exists at the target until it is placed; dropping it removes the temporary file.
class PreparedImageFile {
  public:
    // Replaces whatever is at the target (the on-exist rule "overwrite", save as). App text 28 on error.
    Result<void> replace_target();
    // Takes `name` only if it is still free: false when taken. App text 28 (naming `name`) on error.
    Result<bool> place_new(const std::filesystem::path& name);
    const std::filesystem::path& target() const { return target_; }

  private:
    friend Result<PreparedImageFile> prepare_image_file(const StraightRgbaImage&,
                                                        const std::filesystem::path&);
    PreparedImageFile(StagedFile file, std::filesystem::path target)
        : file_(std::move(file)), target_(std::move(target)) {}
    StagedFile file_;
    std::filesystem::path target_;
};

// Encodes by the extension and writes the temporary file. Errors, in the order they are checked:
// app text 32 (format); JPEG: app text 30 (a side above 65,535, or the encoder's message); WebP: app
// text 31 "Invalid dimensions" (a side outside 1 ... 16,384) or the encoder's message; PNG: the encoder's
// own message; then the temporary file: app text 29 for JPEG, 28 for PNG and WebP, when it cannot be
// created; app text 28 (JPEG: 30) when it cannot be written.
Result<PreparedImageFile> prepare_image_file(const StraightRgbaImage& image,
                                             const std::filesystem::path& path);

// prepare_image_file, then replace_target: creates the file or replaces the one at the path.
Result<void> write_image_file(const StraightRgbaImage& image, const std::filesystem::path& path);

// Long-shot debug frames: the canvas demultiplied (round to nearest), PNG at zlib level 6, written the
// same safe way. Errors are the encoder's or the file system's own texts, not localized.
Result<void> encode_pixmap_png(const Canvas& image, const std::filesystem::path& path);

}  // namespace velmora

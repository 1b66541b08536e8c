// longshot_log.cpp: the log file, its rotation, the frame dumps and the replay recording.
#include "longshot/longshot_log.h"

#include <fmt/format.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <vector>

#include "common/env.h"
#include "output/image_file.h"
#include "output/rgba_image.h"

namespace velmora {
namespace fs = std::filesystem;

// Keeps the long screenshot's diagnostics under one temporary folder: log lines in a file rotated
// by size, numbered PNG pairs of frames, and a recording of the frames and undos of a session. The
// free functions share one log and one dump counter per process, built on first use, while a
// recorder belongs to whoever makes it. The log holds its mutex for a whole line and the dumps
// only while taking a number; the recorder has no lock, so its calls must not overlap and must
// come in session order.
fs::path temp_work_dir() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    // Without a system temporary folder the work folder goes under the current directory. A folder
    // that cannot be made is not reported here; opening a file in it fails later instead.
    if (ec) base = fs::path(".");
    fs::path dir = base / "velmora";
    fs::create_directories(dir, ec);
    return dir;
}

fs::path longshot_log_path() { return temp_work_dir() / "velmora-longshot.log"; }

Result<OpenLog> open_log_append(const fs::path& path) {
#ifdef _WIN32
    std::FILE* f = _wfopen(path.c_str(), L"ab");
#else
    std::FILE* f = std::fopen(path.c_str(), "ab");
#endif
    if (!f) return fail("open failed");
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    // A size that cannot be read counts as 0, so the rotation limit then covers only what is
    // written through this handle.
    return OpenLog{f, ec ? 0 : static_cast<std::uint64_t>(size)};
}

LongshotLog::LongshotLog(fs::path path, std::uint64_t rotate_bytes)
    : path_(std::move(path)), rotate_bytes_(rotate_bytes) {}

LongshotLog::~LongshotLog() {
    if (file_) std::fclose(file_);
}

// The mutex covers opening, rotating and writing, so no thread can write to a handle another one
// is closing. The limit itself is still allowed: with 4194304, a file of exactly that size takes
// one more line and is rotated on the next call.
void LongshotLog::append(std::string_view message) {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (!start_) start_ = now;
    if (!file_) {
        Result<OpenLog> opened = open_log_append(path_);
        if (!opened) return;
        file_ = opened->file;
        bytes_ = opened->size;
    }
    // Checked after opening too, so a file left too large by an earlier process is rotated before the
    // first line of this one.
    if (bytes_ > rotate_bytes_) {
        // Closed before the rename, because Windows refuses to rename a file that is open this
        // way. The cleared pointer makes the next call open again if the reopening fails, and
        // keeps the destructor from closing twice.
        std::fclose(file_);
        file_ = nullptr;
        fs::path old = path_;
        old += ".1";
        std::error_code ec;
        fs::rename(path_, old, ec);
        if (ec) {
            // Not every rename replaces an existing file: the old copy goes first.
            fs::remove(old, ec);
            fs::rename(path_, old, ec);
        }
        Result<OpenLog> reopened = open_log_append(path_);
        if (!reopened) return;
        file_ = reopened->file;
        bytes_ = 0;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - *start_).count();
    const std::string line = fmt::format("[{}] {}\n", ms, message);
    // Flushed for each line so the log is complete up to a crash. Only a line that was fully
    // written and flushed counts towards rotation.
    if (std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0)
        bytes_ += line.size();
}

void append_longshot_log(std::string_view message) {
    static LongshotLog log(longshot_log_path());
    log.append(message);
}

bool debug_dumps_enabled() {
    static const bool on = process_env_present("VELMORA_DEBUG");
    return on;
}

Result<void> write_frame_png(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                             const fs::path& path) {
    Result<StraightRgbaImage> image =
        StraightRgbaImage::from_rgba(std::vector<std::uint8_t>(pixels.begin(), pixels.end()), width, height);
    if (!image) return fail(image.error());
    return write_image_file(*image, path);
}

FrameDumps::FrameDumps(fs::path folder, std::uint32_t limit) : folder_(std::move(folder)), limit_(limit) {}

void FrameDumps::dump(std::string_view tag, std::span<const std::uint8_t> reference,
                      std::span<const std::uint8_t> current, std::uint32_t width, std::uint32_t height) {
    std::uint32_t n = 0;
    {
        // The number is taken under the lock and the slow PNG writing happens outside it. With a
        // limit of 6 the calls get 1 to 6 and the seventh returns; a call rejected below for its
        // size has still used its number.
        std::lock_guard lock(mutex_);
        if (count_ >= limit_) return;
        n = ++count_;
    }
    if (width == 0 || height == 0) return;
    // Widened before multiplying: 65536 x 16384 x 4 is 4294967296, which would wrap to 0 in 32
    // bits.
    const std::uint64_t bytes = std::uint64_t{width} * height * 4;
    const std::pair<std::string_view, std::span<const std::uint8_t>> frames[] = {{"prev", reference},
                                                                                 {"new", current}};
    std::error_code ec;
    fs::create_directories(folder_, ec);
    for (const auto& [which, pixels] : frames) {
        // Each frame is checked by itself, so an empty reference still lets the current frame be
        // written.
        if (pixels.size() != bytes) continue;
        (void)write_frame_png(pixels, width, height,
                              folder_ / fmt::format("velmora-longshot-{}-{}-{}.png", tag, n, which));
    }
}

void FrameDumps::first_frame(std::span<const std::uint8_t> frame, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return;
    std::error_code ec;
    fs::create_directories(folder_, ec);
    (void)write_frame_png(frame, width, height, folder_ / "velmora-longshot-frame0.png");
}

namespace {
FrameDumps& process_dumps() {
    static FrameDumps dumps(temp_work_dir());
    return dumps;
}
}  // namespace

void dump_longshot_frames(std::string_view tag, std::span<const std::uint8_t> reference,
                          std::span<const std::uint8_t> current, std::uint32_t width, std::uint32_t height) {
    process_dumps().dump(tag, reference, current, width, height);
}

void dump_longshot_first_frame(std::span<const std::uint8_t> frame, std::uint32_t width,
                               std::uint32_t height) {
    process_dumps().first_frame(frame, width, height);
}

fs::path longshot_recording_dir() { return temp_work_dir() / "velmora-longshot-frames"; }

FrameRecorder::FrameRecorder(fs::path folder, std::uint32_t limit)
    : folder_(std::move(folder)), limit_(limit) {}

void FrameRecorder::frame(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height) {
    std::error_code ec;
    // True until the first frame has been numbered. A folder that does not exist yet gives an
    // empty iteration through the error code, not an exception.
    if (next_ == 0) {
        // Only the files of a recording go: the folder is ours, but nothing else in it is touched.
        for (const fs::directory_entry& e : fs::directory_iterator(folder_, ec)) {
            const fs::path ext = e.path().extension();
            if (ext == ".png" || ext == ".undo") fs::remove(e.path(), ec);
        }
        fs::create_directories(folder_, ec);
    }
    if (next_ >= limit_) return;
    (void)write_frame_png(pixels, width, height, folder_ / fmt::format("{:04}.png", next_));
    // Advances even when the PNG could not be written, so later frames and undo markers keep their
    // numbers.
    ++next_;
}

void FrameRecorder::undo() {
    // A marker before the first frame would be deleted by that frame's clean-up, and one at the
    // limit would have no frame after it. After frames 0000 to 0004 an undo writes "0005.undo".
    if (next_ == 0 || next_ >= limit_) return;
    std::error_code ec;
    fs::create_directories(folder_, ec);
    std::ofstream(folder_ / fmt::format("{:04}.undo", next_), std::ios::binary);
}

std::uint64_t frame_sample_hash(std::span<const std::uint8_t> frame) {
    std::uint64_t h = 0;
    // A frame of 4000 bytes is sampled at 0, 776, 1552, 2328, 3104 and 3880, six words; one under
    // 8 bytes hashes to 0. The copy avoids an unaligned read, and the swap gives the same hash on
    // either byte order.
    for (std::size_t o = 0; o + 8 <= frame.size(); o += 97 * 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, frame.data() + o, 8);
        if constexpr (std::endian::native == std::endian::big) w = std::byteswap(w);
        h = std::rotl(h ^ w, 5);
    }
    return h;
}

}  // namespace velmora

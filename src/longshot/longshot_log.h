// longshot_log.h: the long screenshot's diagnostics: the log file that explains every stitching decision
// (always written, rotated at 4 MiB), the debug frame dumps written while VELMORA_DEBUG is set, and the
// recording of a session's frames in the layout velmora-stitch replays. Every file error is ignored: a
// long screenshot never fails because of its diagnostics.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace velmora {

inline constexpr std::uint64_t kLongshotLogRotateBytes = 4194304;
inline constexpr std::uint32_t kMaxLongshotDumps = 6;
// The replay recording stops after this many frames (about three minutes of ticks).
inline constexpr std::uint32_t kMaxRecordedFrames = 2000;

// The system temporary folder joined with "velmora", created (with parents) when asked for.
std::filesystem::path temp_work_dir();
std::filesystem::path longshot_log_path();

// An open log file and the bytes it held when opened.
struct OpenLog {
    std::FILE* file = nullptr;
    std::uint64_t size = 0;
};
// Opens for appending, creating it when missing.
Result<OpenLog> open_log_append(const std::filesystem::path& path);

// One log file: "[ms] message\n" lines, the milliseconds counted from the first line of this log.
class LongshotLog {
  public:
    explicit LongshotLog(std::filesystem::path path, std::uint64_t rotate_bytes = kLongshotLogRotateBytes);
    ~LongshotLog();
    LongshotLog(const LongshotLog&) = delete;
    LongshotLog& operator=(const LongshotLog&) = delete;

    // Rotates first when the file holds more than the limit: the file becomes "<name>.1" (replacing one)
    // and a new file starts. A file that cannot be opened drops the line; the next line tries again.
    void append(std::string_view message);

  private:
    std::mutex mutex_;
    std::filesystem::path path_;
    std::uint64_t rotate_bytes_;
    std::FILE* file_ = nullptr;
    std::uint64_t bytes_ = 0;
    std::optional<std::chrono::steady_clock::time_point> start_;
};

// The process's log, "velmora-longshot.log" in the work folder.
void append_longshot_log(std::string_view message);

// Whether VELMORA_DEBUG is present, read once per process.
bool debug_dumps_enabled();

// The numbered frame dumps: at most `limit` pairs for the life of this object, written as
// "velmora-longshot-{tag}-{n}-prev.png" and "...-new.png" in `folder`.
class FrameDumps {
  public:
    explicit FrameDumps(std::filesystem::path folder, std::uint32_t limit = kMaxLongshotDumps);
    void dump(std::string_view tag, std::span<const std::uint8_t> reference,
              std::span<const std::uint8_t> current, std::uint32_t width, std::uint32_t height);
    // "velmora-longshot-frame0.png", replacing an earlier one; not counted.
    void first_frame(std::span<const std::uint8_t> frame, std::uint32_t width, std::uint32_t height);

  private:
    std::mutex mutex_;
    std::filesystem::path folder_;
    std::uint32_t limit_;
    std::uint32_t count_ = 0;
};

// The process's dumps in the work folder.
void dump_longshot_frames(std::string_view tag, std::span<const std::uint8_t> reference,
                          std::span<const std::uint8_t> current, std::uint32_t width, std::uint32_t height);
void dump_longshot_first_frame(std::span<const std::uint8_t> frame, std::uint32_t width,
                               std::uint32_t height);

// A session's frames as velmora-stitch reads them: "NNNN.png" for every frame grabbed (numbered from
// 0000) and an empty "NNNN.undo" for an undo made before frame NNNN. The folder is emptied of an earlier
// recording when the first frame comes.
class FrameRecorder {
  public:
    explicit FrameRecorder(std::filesystem::path folder, std::uint32_t limit = kMaxRecordedFrames);
    void frame(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height);
    void undo();
    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    std::uint32_t limit_;
    std::uint32_t next_ = 0;
};
// "velmora-longshot-frames" in the work folder.
std::filesystem::path longshot_recording_dir();

// A frame's RGBA bytes written as PNG; errors are returned for tests and ignored by the dumps.
Result<void> write_frame_png(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                             const std::filesystem::path& path);

// The 64-bit sample hash of a frame logged with every grab: h = rotl(h ^ word, 5) over the little-endian
// words at byte offsets 0, 776, 1552, ... (every 97th word) while a whole word remains.
std::uint64_t frame_sample_hash(std::span<const std::uint8_t> frame);

}  // namespace velmora

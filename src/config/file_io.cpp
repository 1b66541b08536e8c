// file_io.cpp: C stdio with wide names on Windows, because the streams of the standard library cannot
// flush a file to the disk (fsync/_commit need the descriptor).
#include "config/file_io.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "config/config_path.h"

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmora {
namespace {

namespace fs = std::filesystem;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr open_file(const fs::path& p, bool for_write) {
#ifdef _WIN32
    return FilePtr(_wfopen(p.c_str(), for_write ? L"wb" : L"rb"));
#else
    return FilePtr(std::fopen(p.c_str(), for_write ? "wb" : "rb"));
#endif
}

std::string errno_text(int e) { return std::generic_category().message(e); }

// Pushes the file's data to the disk, so the rename that follows can never expose an empty or partial
// file after a power loss.
bool sync_file(std::FILE* f) {
#ifdef _WIN32
    return _commit(_fileno(f)) == 0;
#else
    return fsync(fileno(f)) == 0;
#endif
}

// Makes the rename itself durable; best effort (Windows has no portable equivalent, NTFS journals it).
void sync_folder([[maybe_unused]] const fs::path& folder) {
#ifndef _WIN32
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        (void)fsync(fd);
        ::close(fd);
    }
#endif
}

}  // namespace

Result<std::string> read_whole_file(const fs::path& file) {
    errno = 0;
    FilePtr f = open_file(file, false);
    if (!f) return fail(fmt::format("cannot open {}: {}", path_to_utf8(file), errno_text(errno)));
    std::string bytes;
    char buf[1 << 16];
    for (;;) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f.get());
        bytes.append(buf, n);
        if (n < sizeof buf) break;
    }
    // A folder opens fine on POSIX and fails here with EISDIR.
    if (std::ferror(f.get()))
        return fail(fmt::format("cannot read {}: {}", path_to_utf8(file), errno_text(errno)));
    return bytes;
}

Result<void> replace_file_atomically(const fs::path& file, std::string_view bytes) {
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    // rename() would replace a read-only file on POSIX; respect the user's intent as Windows does.
    if (fs::exists(st) && (st.permissions() & fs::perms::owner_write) == fs::perms::none) {
        return fail(fmt::format("{} is read-only", path_to_utf8(file)));
    }

    fs::path tmp = file;
    tmp += ".tmp";
    errno = 0;
    FilePtr f = open_file(tmp, true);
    // Nothing to clean up: whatever is at the temporary name (a folder, say) is not ours.
    if (!f) return fail(fmt::format("cannot create {}: {}", path_to_utf8(tmp), errno_text(errno)));

    errno = 0;
    bool good = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    good = good && std::fflush(f.get()) == 0 && sync_file(f.get());
    const int write_errno = errno;
    const bool closed = std::fclose(f.release()) == 0;
    if (!good || !closed) {
        fs::remove(tmp, ec);
        return fail(fmt::format("cannot write {}: {}", path_to_utf8(tmp),
                                errno_text(write_errno ? write_errno : EIO)));
    }

    // MinGW's libstdc++ renames with MoveFileExW(MOVEFILE_REPLACE_EXISTING), POSIX rename() replaces
    // atomically: either way the target is never missing or half written.
    fs::rename(tmp, file, ec);
    if (ec) {
        const std::string why = ec.message();
        fs::remove(tmp, ec);
        return fail(fmt::format("cannot replace {}: {}", path_to_utf8(file), why));
    }
    sync_folder(file.parent_path());
    return ok();
}

}  // namespace velmora

// file_io.cpp: C stdio with wide names on Windows, because the streams of the standard library cannot
// flush a file to the disk (fsync/_commit need the descriptor).
#include "config/file_io.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "common/staged_file.h"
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
    // A fresh, exclusively created temporary file in the same folder, flushed, then renamed over the old
    // file: a crash, a full disk or a kill mid-write leaves the old file whole.
    Result<StagedFile> staged = StagedFile::create_in(file.parent_path());
    if (!staged) return fail(fmt::format("cannot create a temporary file next to {}: {}", path_to_utf8(file), staged.error()));
    if (Result<void> w = staged->write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}); !w)
        return fail(fmt::format("cannot write {}: {}", path_to_utf8(staged->temp_path()), w.error()));
    if (Result<void> r = staged->replace(file); !r)
        return fail(fmt::format("cannot replace {}: {}", path_to_utf8(file), r.error()));
    sync_folder(file.parent_path());
    return ok();
}

}  // namespace velmora

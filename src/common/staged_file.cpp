// staged_file.cpp: temporary files and the two renames, through the C runtime's descriptors (wide names
// on Windows) so the portable core needs no Win32 header.
#include "common/staged_file.h"

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <system_error>
#include <utility>

#include "common/utf.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::string errno_text(int e) { return std::generic_category().message(e); }

std::uint64_t random_seed() {
    std::uint64_t seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
        std::random_device rd;
        seed ^= std::uint64_t{rd()} << 32 | rd();
    } catch (...) {
        // No entropy source: the clock and the counter below still make the names distinct in practice,
        // and the exclusive create catches the rest.
    }
    return seed;
}

std::string temp_name() {
    static std::atomic<std::uint64_t> counter{0};
    thread_local std::mt19937_64 rng{random_seed()};
    const std::uint64_t v = rng() ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    return fmt::format("~velmora-{:016x}.tmp", v);
}

int open_exclusive(const fs::path& p) {
#ifdef _WIN32
    return _wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    return ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
}

bool write_all(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const std::size_t part = std::min<std::size_t>(n, std::size_t{1} << 30);
#ifdef _WIN32
        const int w = _write(fd, p, static_cast<unsigned>(part));
#else
        const ssize_t w = ::write(fd, p, part);
        if (w < 0 && errno == EINTR) continue;
#endif
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool sync_fd(int fd) {
#ifdef _WIN32
    return _commit(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

int close_fd(int fd) {
#ifdef _WIN32
    return _close(fd);
#else
    return ::close(fd);
#endif
}

// Renames without replacing; errno is left set on failure.
bool rename_no_replace(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    // The C runtime's rename never replaces an existing file (MoveFile without REPLACE_EXISTING).
    return _wrename(from.c_str(), to.c_str()) == 0;
#else
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // A file system without RENAME_NOREPLACE: a hard link is just as exclusive.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
#endif
}

}  // namespace

std::string display_path(const fs::path& p) {
#ifdef _WIN32
    return from_wide(p.native());
#else
    const std::string& s = p.native();
    if (is_valid_utf8(s)) return s;
    return utf16_to_utf8(utf8_to_utf16(s));
#endif
}

Result<StagedFile> StagedFile::create_in(const fs::path& folder) {
    const fs::path base = folder.empty() ? fs::path(".") : folder;
    int last = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path temp = base / temp_name();
        errno = 0;
        const int fd = open_exclusive(temp);
        if (fd >= 0) return StagedFile(std::move(temp), fd);
        last = errno;
        if (last != EEXIST) break;
    }
    return fail(errno_text(last ? last : EIO));
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : temp_(std::move(other.temp_)),
      fd_(std::exchange(other.fd_, -1)),
      placed_(std::exchange(other.placed_, true)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        discard();
        temp_ = std::move(other.temp_);
        fd_ = std::exchange(other.fd_, -1);
        placed_ = std::exchange(other.placed_, true);
    }
    return *this;
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() {
    if (fd_ >= 0) close_fd(std::exchange(fd_, -1));
    if (!placed_ && !temp_.empty()) {
        std::error_code ec;
        fs::remove(temp_, ec);
    }
    placed_ = true;
}

Result<void> StagedFile::write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) return fail(errno_text(EBADF));
    errno = 0;
    if (!write_all(fd_, bytes.data(), bytes.size())) return fail(errno_text(errno ? errno : EIO));
    return ok();
}

Result<void> StagedFile::close(bool sync) {
    if (fd_ < 0) return ok();
    errno = 0;
    const bool synced = !sync || sync_fd(fd_);
    const int sync_errno = errno;
    const bool closed = close_fd(std::exchange(fd_, -1)) == 0;
    if (!synced) return fail(errno_text(sync_errno ? sync_errno : EIO));
    // A deferred write error (a full disk on a network share) shows up only here.
    if (!closed) return fail(errno_text(errno ? errno : EIO));
    return ok();
}

Result<void> StagedFile::replace(const fs::path& target) {
    std::error_code ec;
    const fs::file_status st = fs::status(target, ec);
    const bool exists = fs::exists(st);
    if (exists && fs::is_regular_file(st) && (st.permissions() & fs::perms::owner_write) == fs::perms::none)
        return fail(errno_text(EACCES));
    if (auto c = close(exists); !c) return c;
    fs::rename(temp_, target, ec);
    if (ec) return fail(ec.message());
    placed_ = true;
    return ok();
}

Result<bool> StagedFile::place_new(const fs::path& target) {
    if (auto c = close(false); !c) return fail(c.error());
    errno = 0;
    if (rename_no_replace(temp_, target)) {
        placed_ = true;
        return true;
    }
    const int e = errno;
    std::error_code ec;
    // Windows reports a taken name as EACCES, which also means "no permission": ask the file system.
    if (e == EEXIST || fs::exists(fs::symlink_status(target, ec))) return false;
    return fail(errno_text(e ? e : EIO));
}

}  // namespace velmora

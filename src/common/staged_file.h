// staged_file.h: writing a file without ever destroying the one it replaces. The bytes go to a fresh,
// exclusively created temporary name in the target's folder; only a complete file is renamed into place,
// either over the target or, for names that must be new, only when the name is still free.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "common/result.h"

namespace velmora {

// Error texts here are the system's own (strerror-like); callers wrap them into their messages.
class StagedFile {
  public:
    // Creates "~velmora-<random>.tmp" in `folder` (the current folder when empty); never opens a file
    // that exists.
    static Result<StagedFile> create_in(const std::filesystem::path& folder);

    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    // Closes and removes the temporary file unless it was placed.
    ~StagedFile();

    Result<void> write(std::span<const std::uint8_t> bytes);
    // Renames the file over `target`. A target that exists is flushed to the disk first, so a crash
    // right after the rename cannot leave an empty file where the old one was. A read-only target is
    // refused, as writing into it would be.
    Result<void> replace(const std::filesystem::path& target);
    // Renames the file to `target` only if no file has that name, atomically: false when the name is
    // taken (by anything, also a dangling link), so a caller racing another writer moves on to the next.
    Result<bool> place_new(const std::filesystem::path& target);

    const std::filesystem::path& temp_path() const { return temp_; }

  private:
    StagedFile(std::filesystem::path temp, int fd) : temp_(std::move(temp)), fd_(fd) {}
    Result<void> close(bool sync);
    void discard();

    std::filesystem::path temp_;
    int fd_ = -1;
    bool placed_ = false;
};

// The path as text for messages: UTF-8 with anything undecodable replaced by U+FFFD.
std::string display_path(const std::filesystem::path& p);

}  // namespace velmora

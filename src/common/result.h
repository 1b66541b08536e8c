// result.h: the error-as-value convention of the program. A fallible function returns Result<T>, whose
// error side is the user- or developer-facing text that describes the failure.
#pragma once

#include <expected>
#include <string>

namespace velmora {

template <typename T>
using Result = std::expected<T, std::string>;

// Result<void>'s success value, so `return ok();` reads as plainly as `return fail("...")`.
inline Result<void> ok() { return {}; }

inline std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace velmora

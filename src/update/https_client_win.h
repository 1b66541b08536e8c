// https_client_win.h: the updater's one transport, a synchronous HTTPS GET through WinHTTP on the
// calling worker thread. The server's certificate is always validated (no SECURITY_FLAG_IGNORE_*); every
// body has a byte cap and every request an overall deadline, so a stalled or endless server cannot hold a
// worker for long. Failures are short texts that name the host.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace velmora {

inline constexpr char kUpdaterUserAgent[] = "velmora-updater";
inline constexpr std::uint64_t kManifestBodyLimit = 65536;

struct HttpsRequest {
    std::uint16_t port = 443;  // a port written in the address is ignored
    int connect_timeout_ms = 5000;
    int receive_timeout_ms = 10000;
    std::uint64_t max_body_bytes = kManifestBodyLimit;
    std::chrono::milliseconds deadline{60000};
    // Told the response's Content-Length once it is known (the download's percentage).
    std::function<void(std::uint64_t)> on_length;
};

// Receives the body in chunks of at most 65536 bytes; an error stops the fetch with that text.
using HttpsSink = std::function<Result<void>(std::span<const std::uint8_t>)>;

Result<void> fetch_https(std::string_view address, const HttpsRequest& request, const HttpsSink& sink);
// The whole body in memory (the manifest), within request.max_body_bytes.
Result<std::string> fetch_https_body(std::string_view address, const HttpsRequest& request);

}  // namespace velmora

// https_client_win.cpp: WinHTTP, one session per fetch, each call wrapped so its failure becomes the
// error text of its step.
#include "update/https_client_win.h"

#include <fmt/format.h>
#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <vector>

#include "common/shell_win.h"
#include "common/utf.h"
#include "update/release.h"

namespace velmora {
namespace {

// Runs one blocking GET from address to sink: it opens a session, a connection and a request,
// sends, waits for the response headers, checks the status and then passes the body on in pieces
// of up to this many bytes. The small wrappers turn a failed WinHTTP call into a Result, so
// fetch_https can return at the first error while the owning pointers close the handles.
// fetch_https_body takes the same path with a sink that collects the pieces in a string. No state
// outlives a call.
constexpr std::size_t kChunk = 65536;

// HINTERNET is a void pointer, so a unique_ptr<void> with this deleter can own one.
struct InternetCloser {
    void operator()(HINTERNET h) const { winhttp_close(h); }
    static void winhttp_close(HINTERNET h) {
        if (h) WinHttpCloseHandle(h);
    }
};
using Internet = std::unique_ptr<void, InternetCloser>;

Result<Internet> winhttp_open(const std::wstring& agent) {
    HINTERNET s = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0);
    // Systems without the automatic proxy type (before Windows 8.1, Wine) take the configured proxy.
    if (!s && GetLastError() == ERROR_INVALID_PARAMETER) {
        s = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                        WINHTTP_NO_PROXY_BYPASS, 0);
    }
    if (!s) return fail("WinHttpOpen 失败");
    return Internet(s);
}

void winhttp_set_timeout(HINTERNET session, DWORD option, int ms) {
    // WinHTTP reads these options through a pointer to a DWORD, hence the local copy.
    DWORD value = static_cast<DWORD>(ms);
    (void)WinHttpSetOption(session, option, &value, sizeof(value));  // the defaults are acceptable
}

Result<Internet> winhttp_connect(HINTERNET session, const std::wstring& host, std::uint16_t port,
                                 const std::string& host_text) {
    // This only creates the handle; the network is first used when the request is sent, so an
    // unreachable host shows up in winhttp_send.
    HINTERNET c = WinHttpConnect(session, host.c_str(), port, 0);
    if (!c) return fail(fmt::format("无法连接 {}", host_text));
    return Internet(c);
}

Result<Internet> winhttp_open_get_request(HINTERNET connection, const std::wstring& path) {
    // The secure flag is what turns on TLS; port 443 alone would not. The null version selects
    // HTTP/1.1.
    HINTERNET r = WinHttpOpenRequest(connection, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
    if (!r) return fail("WinHttpOpenRequest 失败");
    return Internet(r);
}

Result<void> winhttp_send(HINTERNET request, const std::string& host) {
    static constexpr wchar_t kHeaders[] = L"Accept: */*\r\n";
    // A length of -1 tells WinHTTP to measure the zero-terminated header text itself.
    if (!WinHttpSendRequest(request, kHeaders, static_cast<DWORD>(-1), WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
        return fail(fmt::format("请求 {} 失败（错误码 {}）", host, GetLastError()));
    }
    return ok();
}

Result<void> winhttp_receive(HINTERNET request, const std::string& host) {
    // Blocks until the headers have arrived, and must succeed before the status, the length or the
    // body can be read.
    if (!WinHttpReceiveResponse(request, nullptr))
        return fail(fmt::format("{} 未响应（错误码 {}）", host, GetLastError()));
    return ok();
}

Result<DWORD> winhttp_query_header(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof(status);
    // The number flag makes WinHTTP convert the status to a DWORD, so the buffer must be exactly
    // that type.
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
        return fail(fmt::format("读取状态码失败：{}", last_error_text()));
    }
    return status;
}

// The Content-Length header as a number, when the server sent a valid one.
std::optional<std::uint64_t> content_length(HINTERNET request) {
    // The largest 64-bit value has 20 digits, so 32 units are enough; a longer header fails the
    // query and counts as no length.
    wchar_t buf[32];
    DWORD size = sizeof(buf);
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, buf, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return std::nullopt;
    }
    std::uint64_t v = 0;
    // On success the size is in bytes without the terminator: "1048576" gives 14 bytes, so n is 7.
    const std::size_t n = size / sizeof(wchar_t);
    if (n == 0) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) {
        // The bound is tested before multiplying, so v * 10 + 9 still fits. Values within 5 of the
        // 64-bit maximum are refused too, which no real length reaches.
        if (buf[i] < L'0' || buf[i] > L'9' || v > (UINT64_MAX - 9) / 10) return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(buf[i] - L'0');
    }
    return v;
}

Result<DWORD> winhttp_read_chunk(HINTERNET request, std::vector<std::uint8_t>& buf) {
    DWORD read = 0;
    if (!WinHttpReadData(request, buf.data(), static_cast<DWORD>(buf.size()), &read))
        return fail("读取响应失败");
    return read;
}

}  // namespace

Result<void> fetch_https(std::string_view address, const HttpsRequest& req, const HttpsSink& sink) {
    const std::optional<HttpsAddress> split = split_https_url(address);
    if (!split) return fail(fmt::format("不支持的下载地址：{}", address));
    // The clock starts before the session opens, so connecting and waiting for headers use up part
    // of the deadline.
    const auto start = std::chrono::steady_clock::now();
    const std::string& host = split->host;

    // Declared in this order so they close request, connection, session on every path.
    Result<Internet> session = winhttp_open(to_wide(kUpdaterUserAgent));
    if (!session) return fail(session.error());
    // Timeouts go on the session before anything is derived from it, because the connection and
    // the request inherit them.
    winhttp_set_timeout(session->get(), WINHTTP_OPTION_CONNECT_TIMEOUT, req.connect_timeout_ms);
    winhttp_set_timeout(session->get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, req.receive_timeout_ms);
    winhttp_set_timeout(session->get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, req.receive_timeout_ms);
    winhttp_set_timeout(session->get(), WINHTTP_OPTION_SEND_TIMEOUT, req.receive_timeout_ms);
    Result<Internet> connection = winhttp_connect(session->get(), to_wide(host), req.port, host);
    if (!connection) return fail(connection.error());
    Result<Internet> request = winhttp_open_get_request(connection->get(), to_wide(split->path));
    if (!request) return fail(request.error());
    if (Result<void> r = winhttp_send(request->get(), host); !r) return r;
    if (Result<void> r = winhttp_receive(request->get(), host); !r) return r;
    const Result<DWORD> status = winhttp_query_header(request->get());
    if (!status) return fail(status.error());
    if (*status < 200 || *status > 299) return fail(fmt::format("{} 返回 HTTP {}", host, *status));

    // A declared length over the cap fails before any body is read. Without a usable header
    // on_length is not called, and the running total below enforces the cap alone.
    if (const std::optional<std::uint64_t> length = content_length(request->get())) {
        if (*length > req.max_body_bytes) return fail("响应过大，已中止");
        if (req.on_length) req.on_length(*length);
    }
    std::vector<std::uint8_t> buf(kChunk);
    std::uint64_t total = 0;
    while (true) {
        // Tested between reads; a read already in progress is bounded by the receive timeout
        // instead.
        if (std::chrono::steady_clock::now() - start > req.deadline)
            return fail(fmt::format("{} 响应超时，已中止", host));
        const Result<DWORD> n = winhttp_read_chunk(request->get(), buf);
        if (!n) return fail(n.error());
        // A successful read of zero bytes is WinHTTP's end of body.
        if (*n == 0) break;
        total += *n;
        // Tested before the sink runs, so it is never handed a chunk that crosses the cap: with a
        // cap of 65536, a body of 65536 passes and 65537 fails. Earlier chunks may already have
        // been delivered.
        if (total > req.max_body_bytes) return fail("响应过大，已中止");
        // The span points into buf, which the next read overwrites, so the sink must use or copy
        // the bytes before returning.
        if (Result<void> r = sink({buf.data(), *n}); !r) return r;
    }
    return ok();
}

Result<std::string> fetch_https_body(std::string_view address, const HttpsRequest& request) {
    std::string body;
    Result<void> r = fetch_https(address, request, [&](std::span<const std::uint8_t> chunk) -> Result<void> {
        body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        return ok();
    });
    if (!r) return fail(r.error());
    return body;
}

}  // namespace velmora

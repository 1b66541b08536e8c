// manifest_check.h: one update check: the manifest fetched through its routes, its signature verified and
// its version compared with this program's and with the version the user chose to skip.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "common/result.h"
#include "update/release.h"

namespace velmora {

struct UpdateSettings;

struct AvailableUpdate {
    Manifest manifest;
    ReleaseVersion version;
};

struct NoUpdate {};
struct CheckError {
    std::string text;
};
using UpdateCheckResult = std::variant<NoUpdate, CheckError, AvailableUpdate>;

// Fetches the body at an https address (at most 65536 bytes), or gives the transport's error text.
using ManifestFetcher = std::function<Result<std::string>(const std::string& address)>;

// Routes are tried in order until one gives a manifest that parses and whose signature verifies; a route
// serving a tampered manifest therefore cannot stop a good one behind it.
UpdateCheckResult update_fetch_manifest(const UpdateSettings& settings,
                                        const std::optional<std::string>& skipped_version,
                                        const ManifestFetcher& fetch);

}  // namespace velmora

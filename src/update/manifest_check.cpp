// manifest_check.cpp: the route loop and the version decision of an update check.
#include "update/manifest_check.h"

#include <fmt/format.h>

#include "update/signature.h"
#include "update/update_settings.h"

namespace velmora {

// Reduces a list of routes to one verdict. A route has to pass fetching, parsing and signature
// verification, in that order, before the loop stops; a failure only stores its text, so the error
// reported is that of the last route tried. Versions are looked at only once a manifest has been
// verified.
UpdateCheckResult update_fetch_manifest(const UpdateSettings& settings,
                                        const std::optional<std::string>& skipped_version,
                                        const ManifestFetcher& fetch) {
    std::optional<Manifest> manifest;
    std::optional<std::string> last_error;
    for (const std::string& route : download_routes(settings.manifest_url, settings)) {
        Result<std::string> body = fetch(route);
        if (!body) {
            last_error = std::move(body.error());
            continue;
        }
        Result<Manifest> parsed = parse_manifest(*body);
        if (!parsed) {
            last_error = fmt::format("清单格式非法：{}", parsed.error());
            continue;
        }
        if (Result<void> signed_ok = verify_manifest_signature(settings, *parsed); !signed_ok) {
            last_error = std::move(signed_ok.error());
            continue;
        }
        manifest = std::move(*parsed);
        break;
    }
    if (!manifest) return CheckError{last_error.value_or("没有可用的下载线路")};

    const std::optional<ReleaseVersion> remote = parse_release_version(manifest->version);
    if (!remote) return CheckError{fmt::format("清单版本号无法解析：{}", manifest->version)};
    // Compares the raw text, so a skipped "1.2.0" does not match a manifest that says "v1.2.0".
    if (skipped_version && *skipped_version == manifest->version) return NoUpdate{};
    const std::optional<ReleaseVersion> current = parse_release_version(settings.current_version);
    // A current version that cannot be parsed gives no update, not an error.
    if (!current || !release_is_newer(*remote, *current)) return NoUpdate{};
    return AvailableUpdate{std::move(*manifest), *remote};
}

}  // namespace velmora

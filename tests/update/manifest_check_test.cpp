// An update check over a fake transport: the route order, what makes a route fail over to the next, and
// the version decision.
#include "update/manifest_check.h"

#include <gtest/gtest.h>

#include <map>

#include "support/update_signing.h"

namespace velmora {
namespace {

// Runs update_fetch_manifest against a table of canned answers instead of the network. The fixture
// derives the routes from the test settings, a test puts bodies on some of them, and check()
// passes the settings and the fake fetcher to the code under test. Tests then look at which
// alternative the result holds and, where the order matters, at the list of addresses asked.
const std::string kSha(64, 'c');

struct FakeRoutes {
    std::map<std::string, Result<std::string>> bodies;
    // Grows over every check of a test and is not reset, so it is compared only in tests that
    // check once.
    std::vector<std::string> asked;

    ManifestFetcher fetcher() {
        // The function keeps a pointer to this object, which must outlive it.
        return [this](const std::string& address) -> Result<std::string> {
            asked.push_back(address);
            const auto it = bodies.find(address);
            // A route without a body counts as unreachable, so tests set only the routes that
            // should answer.
            if (it == bodies.end()) return fail("无法连接 localhost");
            return it->second;
        };
    }
};

class ManifestCheck : public ::testing::Test {
  protected:
    UpdateSettings s = test::test_update_settings();
    // Built from s, so it must be declared after it. It is a snapshot: changing s.manifest_url
    // later does not update it.
    std::vector<std::string> routes = download_routes(s.manifest_url, s);
    FakeRoutes net;

    std::string good(const std::string& version) {
        return test::manifest_json(test::signed_manifest(version, "https://localhost/a.exe", kSha));
    }
    UpdateCheckResult check(std::optional<std::string> skipped = std::nullopt) {
        return update_fetch_manifest(s, skipped, net.fetcher());
    }
};

TEST_F(ManifestCheck, TriesMirrorsThenTheAddressUntilOneServesAGoodManifest) {
    ASSERT_EQ(routes.size(), 4u);
    // The fetch itself succeeds here; it is the unparsable body that sends the check on to the
    // next route.
    net.bodies[routes[0]] = std::string("<html>mirror error page</html>");
    net.bodies[routes[1]] = good("1.3.0");
    const UpdateCheckResult r = check();
    ASSERT_TRUE(std::holds_alternative<AvailableUpdate>(r));
    EXPECT_EQ(std::get<AvailableUpdate>(r).version, (ReleaseVersion{1, 3, 0, false}));
    EXPECT_EQ(net.asked, (std::vector<std::string>{routes[0], routes[1]}));
}

TEST_F(ManifestCheck, ABadSignatureOnOneRouteFallsThroughToTheNext) {
    Manifest forged = test::signed_manifest("1.3.0", "https://localhost/evil.exe", std::string(64, 'e'));
    forged.sha256 = kSha;  // digest swapped after signing
    net.bodies[routes[0]] = test::manifest_json(forged);
    // Routes 1 and 2 have no body and fail to connect, so all four addresses are asked.
    net.bodies[routes[3]] = good("1.4.0");
    const UpdateCheckResult r = check();
    ASSERT_TRUE(std::holds_alternative<AvailableUpdate>(r));
    EXPECT_EQ(std::get<AvailableUpdate>(r).manifest.version, "1.4.0");
    EXPECT_EQ(net.asked.size(), 4u);
}

TEST_F(ManifestCheck, WithoutAnyGoodRouteTheLastErrorIsTheResult) {
    // The first three routes fail to connect, yet the error expected is the one from the fourth.
    net.bodies[routes[3]] = std::string("{}");
    UpdateCheckResult r = check();
    ASSERT_TRUE(std::holds_alternative<CheckError>(r));
    EXPECT_EQ(std::get<CheckError>(r).text, "清单格式非法：missing field `version`");

    Manifest forged = test::signed_manifest("1.3.0", "https://localhost/a.exe", kSha);
    // The version is part of the signed message, so changing it breaks the signature just as a
    // changed digest does.
    forged.version = "9.0.0";
    net.bodies[routes[3]] = test::manifest_json(forged);
    r = check();
    EXPECT_EQ(std::get<CheckError>(r).text, "更新清单验签失败（可能被篡改，或公钥与本版本不匹配）");

    net.bodies.clear();
    r = check();
    EXPECT_EQ(std::get<CheckError>(r).text, "无法连接 localhost");
}

TEST_F(ManifestCheck, VersionDecisionAndSkippedVersion) {
    struct Case {
        const char* remote;
        std::optional<std::string> skipped;
        bool available;
    };
    // The rows assume a running version of 1.2.1, taken from the default settings.
    const Case cases[] = {
        {"1.2.1", std::nullopt, false}, {"1.2.2", std::nullopt, true},      {"1.3", std::nullopt, true},
        {"v2", std::nullopt, true},     {"1.2.1-rc1", std::nullopt, false}, {"1.2.0", std::nullopt, false},
        {"1.3.0", "1.3.0", false},      {"v1.3.0", "1.3.0", true},  // the texts differ byte for byte
    };
    for (const Case& c : cases) {
        net.bodies[routes[0]] = good(c.remote);
        const UpdateCheckResult r = check(c.skipped);
        EXPECT_EQ(std::holds_alternative<AvailableUpdate>(r), c.available) << c.remote;
        // A version that is not offered is a normal outcome, distinct from an error.
        EXPECT_FALSE(std::holds_alternative<CheckError>(r)) << c.remote;
    }
    // With equal numbers, a release still counts as newer than its own pre-release.
    s.current_version = "1.2.1-beta";
    net.bodies[routes[0]] = good("1.2.1");
    EXPECT_TRUE(std::holds_alternative<AvailableUpdate>(check()));
}

TEST_F(ManifestCheck, AnUnparsableSignedVersionIsAnError) {
    // The manifest is correctly signed. The other routes would fail to connect, so getting the
    // version error back shows that the check stops here rather than trying them.
    net.bodies[routes[0]] = good("latest");
    const UpdateCheckResult r = check();
    ASSERT_TRUE(std::holds_alternative<CheckError>(r));
    EXPECT_EQ(std::get<CheckError>(r).text, "清单版本号无法解析：latest");
}

TEST_F(ManifestCheck, AnAddressOffTheCodeHostIsTriedAlone) {
    s.manifest_url = "https://elsewhere.example/latest.json";
    net.bodies[s.manifest_url] = good("1.3.0");
    EXPECT_TRUE(std::holds_alternative<AvailableUpdate>(check()));
    EXPECT_EQ(net.asked, std::vector<std::string>{s.manifest_url});
}

}  // namespace
}  // namespace velmora

// The updater against a loopback HTTPS server (tests/win/https_test_server.py) whose test certificate
// authority is trusted only in this Wine prefix while the tests run: silent staging of a signed newer
// release, a forged manifest on the first route, and downloads that must fail with nothing staged. Run
// through ctest's update.https entry; without the server the tests are skipped.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "app/app_messages.h"
#include "common/window_slots.h"
#include "update/https_client_win.h"
#include "update/signature.h"
#include "update/staging.h"
#include "update/update_state.h"
#include "update/updater_win.h"
#include "update_test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A variable that is unset and one set to empty text both give nullopt, so the fixtures skip in
// either case.
std::optional<std::string> env_text(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

// Wine's certificate chain engine reads the root store once per process, so the test authority is added
// (and removed again) by runs of their own before and after the tests; the server script runs them.
class UpdateHttpsCa : public ::testing::Test {
  protected:
    // When this skips, store_ stays null and the test body does not run, but GoogleTest still
    // calls TearDown, which is why TearDown checks the handle.
    void SetUp() override {
        const auto ca = env_text("VELMORA_TEST_HTTPS_CA");
        if (!ca) GTEST_SKIP() << "needs the loopback HTTPS server (ctest -R update.https)";
        // A file that cannot be opened reads as empty text here, so the failure shows up later, in
        // the certificate call of the test body.
        der_ = test::read_text_file(test::wine_path(*ca));
        // The current user's root store outlives the process, so what Trust adds is still there
        // for later runs until Forget deletes it.
        store_ = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
        ASSERT_NE(store_, nullptr) << GetLastError();
    }
    void TearDown() override {
        if (store_) CertCloseStore(store_, 0);
    }
    std::string der_;
    HCERTSTORE store_ = nullptr;
};

// Replacing an existing entry lets this pass even if an interrupted run left the same certificate
// behind.
TEST_F(UpdateHttpsCa, Trust) {
    ASSERT_TRUE(CertAddEncodedCertificateToStore(
        store_, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der_.data()),
        static_cast<DWORD>(der_.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr))
        << GetLastError();
}

// Deleting needs the store's own context, so the certificate is rebuilt from the same bytes and
// used as the search key. Only the exact match is removed, and other roots stay.
TEST_F(UpdateHttpsCa, Forget) {
    PCCERT_CONTEXT mine = CertCreateCertificateContext(
        X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der_.data()), static_cast<DWORD>(der_.size()));
    ASSERT_NE(mine, nullptr);
    PCCERT_CONTEXT found =
        CertFindCertificateInStore(store_, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, mine, nullptr);
    // Released before the assertion below, which returns from the test at once when it fails.
    CertFreeCertificateContext(mine);
    ASSERT_NE(found, nullptr) << "the test authority was not in the store";
    EXPECT_TRUE(CertDeleteCertificateFromStore(found));  // frees `found`
}

// Tests publish files into the server's folder, run the update job on ctx in this process, then
// check the process-wide update state and what lies in ctx.update_dir.
class UpdateHttps : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto port = env_text("VELMORA_TEST_HTTPS_PORT");
        const auto root = env_text("VELMORA_TEST_HTTPS_ROOT");
        if (!port || !root) GTEST_SKIP() << "needs the loopback HTTPS server (ctest -R update.https)";
        served_ = test::wine_path(*root);
        const fs::path dir = test::fresh_test_dir("https");
        ctx.settings = test::test_update_settings("https://localhost/");
        // The URLs carry no port, so the port the server listens on reaches the client through
        // this setting alone.
        ctx.settings.https_port = static_cast<std::uint16_t>(std::stoi(*port));
        // The server's folder is shared by the run: every test publishes below a path of its own.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ctx.settings.manifest_url = "https://localhost/" + name + "/releases/latest/download/latest.json";
        ctx.update_dir = dir / "update";
        ctx.temp_dir = dir / "temp";
        ctx.receive_timeout_ms = 2000;
        ctx.installer_deadline = std::chrono::seconds(20);
        // The state and the available update outlive a test, so both are reset here; otherwise a
        // test could pass on what the previous one left.
        update_set_state(UpdateState::idle());
        (void)update_take_available();
    }

    // The file the server answers `path` with.
    void serve(std::string_view path, std::string_view bytes) {
        // Each character outside the set becomes an underscore, so "/rel/a.exe" is stored as
        // "_rel_a.exe" in one flat folder. Replacing the leading slash also matters: appending a
        // rooted path would discard served_. Serving the same path again overwrites the file.
        test::write_text_file(
            served_ / std::regex_replace(std::string(path), std::regex("[^A-Za-z0-9._-]"), "_"), bytes);
    }
    std::string url(std::string_view path) const { return "https://localhost" + std::string(path); }
    std::string manifest_path() const {
        return ctx.settings.manifest_url.substr(std::string("https://localhost").size());
    }
    std::string mirror_path(int i) const {
        return "/m" + std::to_string(i) + "/" + ctx.settings.manifest_url;
    }

    // Serves the program first, then a signed manifest holding its URL and real digest. The
    // manifest goes to the direct path unless `where` names another route; the digest is returned
    // for comparison.
    std::string publish(std::string_view version, std::string_view exe_path, std::string_view exe_bytes,
                        std::string where = {}) {
        serve(exe_path, exe_bytes);
        const std::string sha = *hex_digest(exe_bytes);
        const std::string json =
            test::manifest_json(test::signed_manifest(std::string(version), url(exe_path), sha));
        serve(where.empty() ? manifest_path() : where, json);
        return sha;
    }
    static std::optional<std::string> hex_digest(std::string_view bytes) {
        Sha256Stream s;
        s.update({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        return s.finish_hex();
    }
    // Nothing but markers (or nothing at all) in the update folder.
    std::vector<std::string> staged_files() const {
        std::vector<std::string> names;
        std::error_code ec;
        // With the error code overload a missing folder yields no entries instead of throwing, so
        // "never created" and "empty" both count as nothing staged.
        for (const auto& e : fs::directory_iterator(ctx.update_dir, ec)) {
            const std::string n = e.path().filename().string();
            if (n != "update-failed.txt") names.push_back(n);
        }
        // Directory order is unspecified, and the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    UpdateContext ctx;
    fs::path served_;
};

// The manifest says "v1.3.0", while the state and the staged file name are expected to say
// "1.3.0", so the leading v must be dropped on the way.
TEST_F(UpdateHttps, SilentModeStagesANewerSignedRelease) {
    const std::string exe(300000, 'N');
    const std::string sha = publish("v1.3.0", "/owner/velmora/releases/download/v1.3.0/velmora.exe", exe);
    update_check_job(ctx, std::nullopt, /*silent=*/true);
    EXPECT_EQ(update_get_state(), UpdateState::available("1.3.0"));
    // Judges the folder from disk, independently of the state the job reported.
    const StagedVerdict v = update_judge_staged(ctx.update_dir, ctx.settings);
    ASSERT_TRUE(std::holds_alternative<StagedUpdate>(v));
    EXPECT_EQ(std::get<StagedUpdate>(v).sha256, sha);
    EXPECT_EQ(test::read_text_file(ctx.update_dir / "velmora-update-1.3.0.exe"), exe);
    EXPECT_TRUE(update_has_available());
}

TEST_F(UpdateHttps, AForgedManifestOnTheFirstRouteDoesNotStopTheGoodOneOnTheNext) {
    const std::string exe = "the real release";
    publish("1.3.0", "/rel/velmora.exe", exe, mirror_path(2));
    Manifest forged = test::signed_manifest("1.3.0", url("/rel/evil.exe"), *hex_digest("evil"));
    forged.url = url("/rel/evil.exe");
    // This digest does match the program served below, so a digest check alone would accept it;
    // only the signature, made over the digest of "evil", gives the forgery away.
    forged.sha256 = *hex_digest("evil program");  // not what was signed
    serve(mirror_path(1), test::manifest_json(forged));
    serve("/rel/evil.exe", "evil program");
    update_check_job(ctx, std::nullopt, true);
    EXPECT_EQ(update_get_state(), UpdateState::available("1.3.0"));
    EXPECT_EQ(test::read_text_file(ctx.update_dir / "velmora-update-1.3.0.exe"), exe);
}

TEST_F(UpdateHttps, ADownloadFailingItsDigestOnAMirrorIsFetchedAgainFromTheNextRoute) {
    const std::string exe = "release from the code host";
    const std::string exe_path =
        "/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
        "/releases/download/v1.3.0/velmora.exe";
    publish("1.3.0", exe_path, exe);
    // The manifest stays the genuine one, so only the digest of the downloaded bytes can reject
    // this route.
    serve("/m1/" + url(exe_path), "a mirror serving something else");  // m2 and m3 answer 404
    update_check_job(ctx, std::nullopt, true);
    EXPECT_EQ(update_get_state(), UpdateState::available("1.3.0"));
    EXPECT_EQ(test::read_text_file(ctx.update_dir / "velmora-update-1.3.0.exe"), exe);
    // The exact list also proves that the rejected download left no file behind.
    EXPECT_EQ(staged_files(), (std::vector<std::string>{"pending-update.txt", "velmora-update-1.3.0.exe"}));
}

TEST_F(UpdateHttps, FailedDownloadsLeaveTheStateFailedAndNothingStaged) {
    struct Case {
        const char* name;
        const char* exe_path;  // where the manifest says the release is
        bool wrong_digest;
    };
    const Case cases[] = {
        {"digest mismatch", "/rel/a.exe", true},
        {"oversized body", "/huge/a.exe", false},
        {"stalled server", "/stall/a.exe", false},
        {"not found", "/status404/a.exe", false},
    };
    // The limit is 1,048,576 bytes, which the oversized case has to exceed.
    ctx.max_installer_bytes = 1 << 20;
    for (const Case& c : cases) {
        update_set_state(UpdateState::idle());
        // All cases use version 1.3.0, so a marker left by the previous case would satisfy the
        // last check of this one without a new failure.
        update_clear_failed_marker(ctx.update_dir);
        serve("/rel/a.exe", "release bytes");
        // The manifest is validly signed in every case; in the first it simply promises the digest
        // of other bytes, so the failure comes from the download and not from the signature.
        const std::string sha = *hex_digest(c.wrong_digest ? "other bytes" : "release bytes");
        serve(manifest_path(), test::manifest_json(test::signed_manifest("1.3.0", url(c.exe_path), sha)));
        const auto start = std::chrono::steady_clock::now();
        update_check_job(ctx, std::nullopt, true);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.name;
        EXPECT_EQ(update_get_state(), UpdateState::failed("静默更新失败")) << c.name;
        EXPECT_EQ(staged_files(), std::vector<std::string>{}) << c.name;
        EXPECT_TRUE(update_version_failed(ctx.update_dir, "1.3.0")) << c.name;
    }
}

TEST_F(UpdateHttps, TransportLimitsAndErrors) {
    HttpsRequest req;
    req.port = ctx.settings.https_port;
    req.receive_timeout_ms = 2000;
    // These two bodies pin the default limit to the byte: 65536 is accepted and 65537 is refused.
    serve("/body/exact.json", std::string(65536, 'a'));
    serve("/body/over.json", std::string(65537, 'a'));
    const Result<std::string> exact = fetch_https_body(url("/body/exact.json"), req);
    ASSERT_TRUE(exact) << exact.error();
    EXPECT_EQ(exact->size(), 65536u);
    EXPECT_EQ(fetch_https_body(url("/body/over.json"), req).error(), "响应过大，已中止");
    EXPECT_EQ(fetch_https_body(url("/huge/x.json"), req).error(), "响应过大，已中止");
    EXPECT_EQ(fetch_https_body(url("/status404/x.json"), req).error(), "localhost 返回 HTTP 404");
    EXPECT_EQ(fetch_https_body("http://localhost/body/exact.json", req).error(),
              "不支持的下载地址：http://localhost/body/exact.json");
    // The certificate names localhost only: the same server under its address is refused.
    const Result<std::string> by_ip = fetch_https_body("https://127.0.0.1/body/exact.json", req);
    ASSERT_FALSE(by_ip);
    EXPECT_TRUE(by_ip.error().starts_with("请求 127.0.0.1 失败")) << by_ip.error();
}

TEST_F(UpdateHttps, NotifyModeAnnouncesWithoutDownloading) {
    publish("1.3.0", "/rel/n.exe", "bytes");
    // A message-only window owned by this thread: what the job posts to it waits in this thread's
    // queue, where PeekMessageW can find it without a message loop.
    const HWND main =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    main_window_slot().set(reinterpret_cast<WindowHandle>(main));
    update_check_job(ctx, std::nullopt, /*silent=*/false);
    // Cleared before the window is destroyed, so the second check below cannot reach a dead
    // handle.
    main_window_slot().set(std::nullopt);
    EXPECT_EQ(update_get_state(), UpdateState::available("1.3.0"));
    MSG msg{};
    EXPECT_TRUE(PeekMessageW(&msg, main, WM_APP_UPDATE_AVAILABLE, WM_APP_UPDATE_AVAILABLE, PM_REMOVE));
    DestroyWindow(main);
    EXPECT_EQ(staged_files(), std::vector<std::string>{});
    update_check_job(ctx, std::string("1.3.0"), false);  // the skipped version, written as in the manifest
    EXPECT_EQ(update_get_state(), UpdateState::up_to_date());
}

// The settings window's install: a release found in notify mode is downloaded into the temporary folder,
// handed to the script, and the main window is closed; a staged one is handed over without a download.
TEST_F(UpdateHttps, InstallDownloadsOrTakesTheStagedFileThenClosesTheMainWindow) {
    for (const bool staged_first : {false, true}) {
        // Each pass has its own program folder; otherwise the ".ran" file of the first pass would
        // end the second pass's wait at once.
        const fs::path app = ctx.temp_dir.parent_path() / (staged_first ? "app-staged" : "app-download");
        ctx.program = app / "velmora.exe";
        test::write_text_file(ctx.program, "the old program");
        const std::string release = test::read_text_file(test::wine_path(VELMORA_UPDATE_STANDIN));
        const std::string exe_path = staged_first ? "/rel/staged.exe" : "/rel/download.exe";
        publish("1.3.0", exe_path, release);
        update_check_job(ctx, std::nullopt, /*silent=*/staged_first);
        ASSERT_EQ(update_get_state(), UpdateState::available("1.3.0"));
        // A second download would now fail the signed digest, so success shows that the staged
        // copy was used.
        if (staged_first) serve(exe_path, "gone from the server");  // the staged file must be used
        std::optional<AvailableUpdate> u = update_take_available();
        ASSERT_TRUE(u);

        const HWND main =
            CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        // The id of a process that has already ended spares the script its wait for the old
        // program to exit.
        install_update_job(ctx, *u, main, test::ended_process_id());
        EXPECT_EQ(update_get_state(), UpdateState::installing("1.3.0")) << update_get_state().text;
        MSG msg{};
        EXPECT_TRUE(PeekMessageW(&msg, main, WM_CLOSE, WM_CLOSE, PM_REMOVE));
        DestroyWindow(main);
        // The script works on after the job has returned, so the replaced program may be read only
        // once "velmora.exe.ran" exists.
        EXPECT_TRUE(test::wait_until_true(
            [&] { return fs::exists(fs::path(ctx.program.wstring() + L".ran")); }, std::chrono::seconds(60)))
            << (staged_first ? "staged" : "downloaded");
        EXPECT_EQ(test::read_text_file(ctx.program), release);
        // Holds for both passes: the direct install never fills the update folder, and the staged
        // one must have emptied it.
        EXPECT_EQ(staged_files(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace velmora

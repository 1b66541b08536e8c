// The staged update at start-up: a signed, newer staged executable is handed to the replacement script,
// which moves it over the program and starts it; a planted unsigned one is deleted and nothing runs.
#include <gtest/gtest.h>

#include "update/staging.h"
#include "update/staging_win.h"
#include "update_test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder tree: the staged file and its marker under "update", the installed
// program under "app". The program starts as a plain text file, so reading it back tells whether
// it was replaced.
class ApplyStaged : public ::testing::Test {
  protected:
    void SetUp() override {
        root = test::fresh_test_dir("apply");
        ctx.settings = test::test_update_settings();
        ctx.update_dir = root / "update";
        ctx.temp_dir = root / "temp";
        program = root / "app" / "velmora.exe";
        test::write_text_file(program, "the old program");
    }
    // Puts an update in place as a finished download would leave it. The file name and the
    // marker's first field use the parsed version, while the signature covers the manifest's own
    // spelling, which the marker therefore carries too: "v1.3.0" gives velmora-update-1.3.0.exe
    // but is signed as "v1.3.0".
    void stage(std::string_view manifest_version, bool sign) {
        const ReleaseVersion v = *parse_release_version(manifest_version);
        const fs::path exe = ctx.update_dir / staged_exe_name(v);
        fs::create_directories(ctx.update_dir);
        fs::copy_file(test::wine_path(VELMORA_UPDATE_STANDIN), exe, fs::copy_options::overwrite_existing);
        // Hashed from the staged copy itself, so the digest in the marker matches the file in both
        // the signed and the unsigned case.
        const std::string sha = *sha256_file_hex(exe);
        if (sign) {
            // A failing ASSERT here leaves only this helper; the calling test carries on.
            ASSERT_TRUE(write_pending_marker(
                ctx.update_dir, {release_version_text(v), sha, test::sign_release(manifest_version, sha),
                                 std::string(manifest_version)}));
        } else {
            // The marker of an older program, or one planted by another process: no signature.
            test::write_text_file(update_pending_marker_path(ctx.update_dir),
                                  release_version_text(v) + "\n" + sha + "\n");
        }
    }
    // The suffix is appended to the full name, giving velmora.exe.ran beside the program. The
    // tests take this file as the sign that the new executable was started from the program's
    // path.
    fs::path ran() const { return fs::path(program.wstring() + L".ran"); }

    fs::path root, program;
    UpdateContext ctx;
};

TEST_F(ApplyStaged, ASignedNewerReleaseReplacesTheProgramAndStarts) {
    stage("v1.3.0", true);
    // Success means only that the replacement was handed over. The marker and the staged file are
    // checked right after the return, while the move and the start happen in another process and
    // have to be polled for.
    ASSERT_TRUE(update_apply_staged_with(ctx, program, test::ended_process_id()));
    // Handed over once: the version is marked, the marker and the staged file are gone.
    EXPECT_TRUE(update_version_failed(ctx.update_dir, "1.3.0"));
    EXPECT_FALSE(fs::exists(update_pending_marker_path(ctx.update_dir)));
    EXPECT_FALSE(fs::exists(ctx.update_dir / "velmora-update-1.3.0.exe"));
    ASSERT_TRUE(test::wait_until_true([&] { return fs::exists(ran()); }, std::chrono::seconds(60)))
        << "the stand-in for the new version did not run";
    EXPECT_EQ(test::read_text_file(ran()), "ran");
    EXPECT_NE(test::read_text_file(program), "the old program");
    // The old program's backup may outlive the start of the new one for a while, so its removal
    // gets a wait of its own.
    EXPECT_TRUE(test::wait_until_true([&] { return !fs::exists(fs::path(program.wstring() + L".old")); },
                                      std::chrono::seconds(30)));
}

TEST_F(ApplyStaged, AFolderNameWithCmdsSpecialOrNonAsciiCharactersIsHandledAsWritten) {
    // One path gathers the difficult characters: spaces, parentheses, & (separates commands), ^
    // (escapes), ! (delayed expansion) and a non-ASCII letter. ran() follows the reassigned
    // program, so the wait below looks in this folder.
    program = root / L"Program Files (x86)" / L"A&B !x^y Zo\u00eb" / L"velmora.exe";
    test::write_text_file(program, "the old program");
    stage("1.3.0", true);
    ASSERT_TRUE(update_apply_staged_with(ctx, program, test::ended_process_id()));
    ASSERT_TRUE(test::wait_until_true([&] { return fs::exists(ran()); }, std::chrono::seconds(60)));
    EXPECT_NE(test::read_text_file(program), "the old program");
}

TEST_F(ApplyStaged, AnUnsignedOrStaleStagedFileIsDeletedAndNothingRuns) {
    struct Case {
        const char* version;
        bool sign;
    };
    // Version 1.3.0 is accepted elsewhere when signed, so here the missing signature alone
    // decides. The other two are properly signed and must be refused for their version. Each pass
    // has to leave the folder without marker and executable, so the next case starts from its own
    // files.
    for (const Case c : {Case{"1.3.0", false}, Case{"1.2.1", true}, Case{"1.0.0", true}}) {
        stage(c.version, c.sign);
        EXPECT_FALSE(update_apply_staged_with(ctx, program, test::ended_process_id())) << c.version;
        EXPECT_FALSE(fs::exists(update_pending_marker_path(ctx.update_dir))) << c.version;
        EXPECT_FALSE(fs::exists(ctx.update_dir / staged_exe_name(*parse_release_version(c.version))))
            << c.version;
    }
    const std::string now = test::read_text_file(program);
    EXPECT_EQ(now, "the old program");
    EXPECT_FALSE(fs::exists(ran()));
}

TEST_F(ApplyStaged, AVersionThatFailedBeforeIsNotHandedOverAgain) {
    stage("1.3.0", true);
    // The staged release is otherwise acceptable, signed and newer, so the refusal comes from this
    // mark. The marker must go as well, or the same release would be considered again at the next
    // start.
    update_mark_failed(ctx.update_dir, "1.3.0");
    EXPECT_FALSE(update_apply_staged_with(ctx, program, test::ended_process_id()));
    EXPECT_FALSE(fs::exists(update_pending_marker_path(ctx.update_dir)));
    EXPECT_EQ(test::read_text_file(program), "the old program");
}

TEST_F(ApplyStaged, APathCmdWouldExpandIsRefused) {
    stage("1.3.0", true);
    // cmd expands percent signs even inside quotes, so quoting cannot protect such a path the way
    // it does the characters in the folder-name test.
    const fs::path odd = root / "100%" / "velmora.exe";
    test::write_text_file(odd, "the old program");
    // Calls the hand-over step directly with the file's true digest, which leaves the target path
    // as the reason for the error.
    const Result<void> r = update_spawn_replacer(
        ctx.update_dir / "velmora-update-1.3.0.exe",
        *sha256_file_hex(ctx.update_dir / "velmora-update-1.3.0.exe"), odd, test::ended_process_id());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("启动更新器失败：")) << r.error();
    EXPECT_EQ(test::read_text_file(odd), "the old program");
}

TEST_F(ApplyStaged, TheHandOverChecksTheCopysDigest) {
    stage("1.3.0", true);
    const Result<void> r = update_spawn_replacer(ctx.update_dir / "velmora-update-1.3.0.exe",
                                                 std::string(64, '0'), program, test::ended_process_id());
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("differs"), std::string::npos) << r.error();
    EXPECT_EQ(test::read_text_file(program), "the old program");
}

}  // namespace
}  // namespace velmora

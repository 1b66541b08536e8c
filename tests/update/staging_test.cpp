// The marker files and every refusal of a staged executable before it may replace the program.
#include "update/staging.h"

#include <gtest/gtest.h>

#include <fstream>

#include "config/file_io.h"
#include "support/update_signing.h"
#include "update/signature.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder and builds staged updates in it: an executable, its digest, and
// a marker signed over the manifest version and that digest. The tests then spoil the marker, the
// file or the version and ask for a verdict, which is accepted, discard or nothing staged. A
// discard verdict is passed on to the cleanup, and the folder is checked afterwards. The remaining
// tests cover the failed-version marker and the hashing copy in the same folder.
class Staging : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::path(VELMORA_TEST_OUT) / "staging" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files left by an earlier run would change the verdicts, and the copy test needs its
        // target to be absent.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // The temporary stream closes at the end of the statement, so the bytes are on file before
    // anything hashes them. An existing file is overwritten.
    void write(const fs::path& p, std::string_view bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    // A staged executable with a signed marker, as a silent check leaves it.
    PendingMarker stage(std::string manifest_version, std::string_view bytes = "new program") {
        // The file name and version text come from the parsed version, but the signature covers
        // the manifest's own spelling: v1.3 gives velmora-update-1.3.0.exe, while v1.3 itself is
        // signed and kept in the marker.
        const ReleaseVersion v = *parse_release_version(manifest_version);
        write(dir / staged_exe_name(v), bytes);
        const std::string sha = *sha256_file_hex(dir / staged_exe_name(v));
        PendingMarker m{release_version_text(v), sha, test::sign_release(manifest_version, sha),
                        manifest_version};
        EXPECT_TRUE(write_pending_marker(dir, m));
        return m;
    }
    bool exists(const fs::path& p) { return fs::exists(p); }

    fs::path dir;
    UpdateSettings s = test::test_update_settings();
};

TEST_F(Staging, MarkerTextRoundTrips) {
    const PendingMarker m{"1.3.0", std::string(64, 'a'), "ab", " v1.3 "};
    // One field per line. The spaces around v1.3 must survive, because this spelling is what the
    // signature is checked against.
    EXPECT_EQ(*pending_marker_text(m), "1.3.0\n" + std::string(64, 'a') + "\nab\n v1.3 \n");
    const auto back = parse_pending_marker(*pending_marker_text(m));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->manifest_version, " v1.3 ");
    // A line break inside a field would shift the lines that follow, so no text is produced at
    // all.
    EXPECT_EQ(pending_marker_text({"1.3.0", "x", "y", "1.3.0\nrm"}), std::nullopt);
    // The two-line form of an older marker has no signature.
    EXPECT_EQ(parse_pending_marker("1.3.0\n" + std::string(64, 'a') + "\n"), std::nullopt);
}

TEST_F(Staging, ASignedNewerStagedFileIsAccepted) {
    const PendingMarker m = stage("v1.3");
    const StagedVerdict v = update_judge_staged(dir, s);
    ASSERT_TRUE(std::holds_alternative<StagedUpdate>(v));
    const StagedUpdate& u = std::get<StagedUpdate>(v);
    EXPECT_EQ(u.version_text, "1.3.0");
    EXPECT_EQ(u.sha256, m.sha256);
    EXPECT_EQ(u.exe, dir / "velmora-update-1.3.0.exe");
}

TEST_F(Staging, EveryRefusalDiscardsTheMarkerAndItsFile) {
    struct Case {
        const char* name;
        void (*spoil)(PendingMarker&);
    };
    const Case cases[] = {
        {"unsigned", [](PendingMarker& m) { m.signature.clear(); }},
        {"signature of another version", [](PendingMarker& m) { m.manifest_version = "1.4.0"; }},
        {"marker version differs from the signed one", [](PendingMarker& m) { m.version_text = "1.4.0"; }},
        {"digest not hex", [](PendingMarker& m) { m.sha256 = std::string(64, 'z'); }},
        {"digest short", [](PendingMarker& m) { m.sha256 = m.sha256.substr(2); }},
        {"version unparsable", [](PendingMarker& m) { m.version_text = "one"; }},
    };
    for (const Case& c : cases) {
        // Staged afresh in each round, since the round before discarded its marker. Only the
        // marker is spoiled; the executable stays intact.
        PendingMarker m = stage("1.3.0");
        c.spoil(m);
        ASSERT_TRUE(replace_file_atomically(update_pending_marker_path(dir), *pending_marker_text(m)));
        const StagedVerdict v = update_judge_staged(dir, s);
        // The marker changed to 1.4.0 names an executable that is not in the folder, yet the
        // verdict is a discard and not nothing staged. The version mismatch must therefore win
        // over the missing file.
        EXPECT_TRUE(std::holds_alternative<DiscardStaged>(v)) << c.name;
        discard_staged(dir, v);
        EXPECT_FALSE(exists(update_pending_marker_path(dir))) << c.name;
        // The two rounds that change the version text no longer name the 1.3.0 file, so nothing is
        // expected of it there.
        if (m.version_text == "1.3.0") {
            EXPECT_FALSE(exists(dir / "velmora-update-1.3.0.exe")) << c.name;
        }
    }
}

TEST_F(Staging, AChangedFileOrAStaleVersionIsDiscarded) {
    stage("1.3.0");
    // The marker keeps its valid signature but now holds the digest of the earlier bytes.
    write(dir / "velmora-update-1.3.0.exe", "replaced by another program");
    StagedVerdict v = update_judge_staged(dir, s);
    EXPECT_TRUE(std::holds_alternative<DiscardStaged>(v));
    discard_staged(dir, v);
    EXPECT_FALSE(exists(dir / "velmora-update-1.3.0.exe"));
    EXPECT_FALSE(exists(update_pending_marker_path(dir)));

    // An equal version is refused like a lower one, so a signed old release cannot be put back.
    for (const char* old : {"1.2.1", "1.0.0", "1.2.1-rc1"}) {
        stage(old);  // signed, but not newer than the running 1.2.1
        v = update_judge_staged(dir, s);
        EXPECT_TRUE(std::holds_alternative<DiscardStaged>(v)) << old;
        discard_staged(dir, v);
        EXPECT_FALSE(exists(update_pending_marker_path(dir)));
    }
}

TEST_F(Staging, NoMarkerOrNoFileIsNothingStaged) {
    EXPECT_TRUE(std::holds_alternative<NothingStaged>(update_judge_staged(dir, s)));
    stage("1.3.0");
    // The marker stays behind without its file, which counts as nothing staged, not as a discard.
    fs::remove(dir / "velmora-update-1.3.0.exe");
    EXPECT_TRUE(std::holds_alternative<NothingStaged>(update_judge_staged(dir, s)));
}

TEST_F(Staging, FailedMarkerNamesOneTrimmedVersion) {
    EXPECT_FALSE(update_version_failed(dir, "1.3.0"));
    // SetUp did not create this subfolder, so marking a failure has to create it.
    update_mark_failed(dir / "new", " 1.3.0 ");
    EXPECT_EQ(*read_whole_file(update_failed_marker_path(dir / "new")), "1.3.0\n");
    EXPECT_TRUE(update_version_failed(dir / "new", "1.3.0"));
    EXPECT_FALSE(update_version_failed(dir / "new", "1.3.1"));
    update_clear_failed_marker(dir / "new");
    EXPECT_FALSE(update_version_failed(dir / "new", "1.3.0"));
}

TEST_F(Staging, CopyHashesTheBytesItWrites) {
    std::string big(200000, 'q');
    // The single odd byte deep in the data shows up a block that was dropped or written in the
    // wrong place.
    big[123456] = 'r';
    write(dir / "src.bin", big);
    const Result<std::string> d = copy_file_hashed(dir / "src.bin", dir / "dst.bin");
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(*d, *sha256_file_hex(dir / "src.bin"));
    EXPECT_EQ(*read_whole_file(dir / "dst.bin"), big);
    EXPECT_FALSE(copy_file_hashed(dir / "src.bin", dir / "dst.bin"));  // never over an existing file
    EXPECT_FALSE(copy_file_hashed(dir / "missing.bin", dir / "x.bin"));
    EXPECT_EQ(sha256_file_hex(dir / "missing.bin"), std::nullopt);
}

}  // namespace
}  // namespace velmora

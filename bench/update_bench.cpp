// Benchmarks of the update check's local work: parsing and verifying a manifest, and hashing a download
// as it arrives (the SHA-256 stream the installer download and the hand-over copy run).
#include <benchmark/benchmark.h>

#include <vector>

#include "support/update_signing.h"
#include "update/release.h"
#include "update/signature.h"

namespace velmora {
namespace {

void BM_ManifestParseAndVerify(benchmark::State& state) {
    const UpdateSettings s = test::test_update_settings();
    const std::string body =
        test::manifest_json(test::signed_manifest("v1.3.0", "https://localhost/x.exe", std::string(64, 'a')));
    for (auto _ : state) {
        Result<Manifest> m = parse_manifest(body);
        benchmark::DoNotOptimize(verify_manifest_signature(s, *m));
    }
}
BENCHMARK(BM_ManifestParseAndVerify);

void BM_Sha256Stream64KiBChunks(benchmark::State& state) {
    const std::vector<std::uint8_t> chunk(65536, 0x5a);
    const auto chunks = static_cast<std::size_t>(state.range(0)) / chunk.size();
    for (auto _ : state) {
        Sha256Stream sha;
        for (std::size_t i = 0; i < chunks; ++i) sha.update(chunk);
        benchmark::DoNotOptimize(sha.finish_hex());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256Stream64KiBChunks)->Arg(32 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

// Throughput of the resource codecs on 64 MiB, and the same work done by the
// libraries themselves in the same run: zlib's own crc32 and inflate loops in
// this binary, OpenSSL's EVP decryption loop, and `openssl speed` for
// AES-256-CBC decryption and MD5. The end of the run prints each ratio
// (ours / library; the target is >= 0.90).
#include "framework/assets/CompressUtility.h"
#include "framework/assets/EncryptUtility.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/core/BuildSettings.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>
#include <openssl/evp.h>
#include <zlib.h>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kSize = size_t{64} << 20;

const Bytes& Noise() {
    static const Bytes data = [] {
        Bytes b(kSize);
        std::mt19937_64 rng(42);
        for (size_t i = 0; i < kSize; i += 8) {
            uint64_t v = rng();
            for (int j = 0; j < 8; ++j) b[i + j] = static_cast<uint8_t>(v >> (8 * j));
        }
        return b;
    }();
    return data;
}

// Text-like data that compresses about 4 to 1, like the resource tables.
const Bytes& Compressible() {
    static const Bytes data = [] {
        static const char* words[] = {"asset", "bundle", "manifest", "version", "update", "resource",
                                      "panel", "texture", "shader", "audio", "0", "1", "2", ";", "\n"};
        Bytes b;
        b.reserve(kSize);
        std::mt19937 rng(7);
        while (b.size() < kSize) {
            const char* w = words[rng() % 15];
            for (const char* p = w; *p && b.size() < kSize; ++p) b.push_back(static_cast<uint8_t>(*p));
            if (b.size() < kSize && rng() % 8 == 0) b.push_back(static_cast<uint8_t>('a' + rng() % 26));
        }
        return b;
    }();
    return data;
}

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}

void BM_CalcCrc32(benchmark::State& state) {
    const Bytes& data = Noise();
    for (auto _ : state) benchmark::DoNotOptimize(vela::IntegrityUtility::CalcCrc32(data));
    SetBytes(state);
}

void BM_ZlibCrc32Loop(benchmark::State& state) {
    const Bytes& data = Noise();
    for (auto _ : state) benchmark::DoNotOptimize(crc32_z(crc32_z(0, Z_NULL, 0), data.data(), data.size()));
    SetBytes(state);
}

void BM_CalcMD5(benchmark::State& state) {
    const Bytes& data = Noise();
    for (auto _ : state) benchmark::DoNotOptimize(vela::IntegrityUtility::CalcMD5(data));
    SetBytes(state);
}

void BM_AesDecrypt(benchmark::State& state) {
    const auto& settings = vela::BuildSettings::Instance();
    Bytes plain = Noise();
    plain.resize(kSize - 16); // so that the cipher text is exactly 64 MiB
    const Bytes cipher = vela::EncryptUtility::AesEncrypt(plain, settings.aesKey(), settings.aesIV());
    for (auto _ : state) {
        Bytes out = vela::EncryptUtility::AesDecrypt(cipher, settings.aesKey(), settings.aesIV());
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}

// OpenSSL's EVP decryption of the same cipher text into a buffer that is
// already there: out of place (as AesDecrypt must, since it keeps its input)
// and in place (as `openssl speed` does).
void EvpDecryptLoop(benchmark::State& state, bool inPlace) {
    const auto& settings = vela::BuildSettings::Instance();
    Bytes plain = Noise();
    plain.resize(kSize - 16);
    const Bytes cipher = vela::EncryptUtility::AesEncrypt(plain, settings.aesKey(), settings.aesIV());
    // The raw key and vector, for EVP: decoded from the settings, never printed.
    auto decode = [](const std::string& b64) {
        Bytes out(b64.size());
        int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(b64.data()),
                                static_cast<int>(b64.size()));
        out.resize(static_cast<size_t>(n) - (b64.ends_with("==") ? 2 : b64.ends_with("=") ? 1 : 0));
        return out;
    };
    Bytes key = decode(settings.aesKey()), iv = decode(settings.aesIV());
    Bytes buffer = cipher;
    Bytes out(kSize + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        if (inPlace) {
            state.PauseTiming();
            buffer = cipher;
            state.ResumeTiming();
        }
        uint8_t* dst = inPlace ? buffer.data() : out.data();
        const uint8_t* src = inPlace ? buffer.data() : cipher.data();
        int n = 0, m = 0;
        EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data());
        EVP_DecryptUpdate(ctx, dst, &n, src, static_cast<int>(cipher.size()));
        if (EVP_DecryptFinal_ex(ctx, dst + n, &m) != 1) state.SkipWithError("bad padding");
        benchmark::DoNotOptimize(dst);
    }
    EVP_CIPHER_CTX_free(ctx);
    SetBytes(state);
}
void BM_EvpDecryptOutOfPlace(benchmark::State& state) { EvpDecryptLoop(state, false); }
void BM_EvpDecryptInPlace(benchmark::State& state) { EvpDecryptLoop(state, true); }

// The overload that decrypts in the caller's buffer, as the asset layer does
// with bytes it has just read; the copy of the input is not timed.
void BM_AesDecryptInPlace(benchmark::State& state) {
    const auto& settings = vela::BuildSettings::Instance();
    Bytes plain = Noise();
    plain.resize(kSize - 16);
    const Bytes cipher = vela::EncryptUtility::AesEncrypt(plain, settings.aesKey(), settings.aesIV());
    Bytes buffer;
    for (auto _ : state) {
        state.PauseTiming();
        buffer = cipher;
        state.ResumeTiming();
        Bytes out = vela::EncryptUtility::AesDecrypt(std::move(buffer), settings.aesKey(), settings.aesIV());
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        buffer = std::move(out); // keep the allocation for the next copy
        state.ResumeTiming();
    }
    SetBytes(state);
}

const Bytes& Gzipped() {
    static const Bytes gz = vela::CompressUtility::Compress(Compressible());
    return gz;
}

// Output bytes per second, the way gzip speeds are usually given.
void BM_Decompress(benchmark::State& state) {
    const Bytes& gz = Gzipped();
    for (auto _ : state) {
        Bytes out = vela::CompressUtility::Decompress(gz);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}

// zlib's inflate into a buffer that is already the right size.
void BM_ZlibInflateLoop(benchmark::State& state) {
    const Bytes& gz = Gzipped();
    Bytes out(kSize);
    for (auto _ : state) {
        z_stream zs{};
        inflateInit2(&zs, 15 + 16);
        zs.next_in = const_cast<Bytef*>(gz.data());
        zs.avail_in = static_cast<uInt>(gz.size());
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        if (inflate(&zs, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        inflateEnd(&zs);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}

BENCHMARK(BM_CalcCrc32)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ZlibCrc32Loop)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CalcMD5)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_AesDecrypt)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_AesDecryptInPlace)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EvpDecryptOutOfPlace)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EvpDecryptInPlace)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Decompress)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ZlibInflateLoop)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Prints as usual and keeps each benchmark's bytes per second: the median of
// its repetitions (--benchmark_repetitions=N also reports mean, median,
// stddev and cv aggregates, whose counters are not rates; only the median is).
class RateReporter : public benchmark::ConsoleReporter {
public:
    RateReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            auto it = run.counters.find("bytes_per_second");
            if (run.error_occurred || it == run.counters.end()) continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration) {
                m_samples[name].push_back(it->second.value);
            } else if (run.aggregate_name == "median") {
                m_medians[name] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::optional<double> Rate(const std::string& name) const {
        if (auto it = m_medians.find(name); it != m_medians.end()) return it->second;
        auto it = m_samples.find(name);
        if (it == m_samples.end() || it->second.empty()) return std::nullopt;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

private:
    std::map<std::string, std::vector<double>> m_samples;
    std::map<std::string, double> m_medians;
};

// Bytes per second that `openssl speed` measures on 64 MiB blocks, from its
// machine-readable "+F:<n>:<name>:<rate>" line.
std::optional<double> OpensslSpeed(const std::string& what) {
    std::string command = "openssl speed -mr -seconds 2 -bytes " + std::to_string(kSize) + " " + what + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::optional<double> rate;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        std::string s(line);
        if (s.rfind("+F:", 0) != 0) continue;
        auto colon = s.find_last_of(':');
        rate = std::stod(s.substr(colon + 1));
    }
    pclose(pipe);
    return rate;
}

void PrintRatio(const char* name, std::optional<double> ours, std::optional<double> theirs, const char* reference) {
    if (!ours) return; // filtered out
    if (!theirs || *theirs <= 0) {
        std::printf("%-14s  n/a (no measurement for %s)\n", name, reference);
        return;
    }
    double ratio = *ours / *theirs;
    std::printf("%-14s %9.1f MB/s  vs %9.1f MB/s %-42s ratio %.2f %s\n", name, *ours / 1e6, *theirs / 1e6, reference,
                ratio, ratio >= 0.90 ? "ok" : "BELOW 0.90");
}

// Milliseconds to allocate and first touch 64 MiB of fresh memory here: the
// part of a cold AesDecrypt or Decompress call that is the kernel's, not ours.
double FirstTouchMs() {
    auto start = std::chrono::steady_clock::now();
    Bytes fresh(kSize);
    benchmark::DoNotOptimize(fresh.data());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    double firstTouchMs = FirstTouchMs();
    // `openssl speed` works in one buffer that it reuses. Let the heap keep
    // freed 64 MiB blocks too (as a long-running player's heap does), so that
    // both sides are measured without the kernel's page faults.
    // (glibc caps M_MMAP_THRESHOLD at 32 MiB and ignores a larger value, so
    // the 64 MiB blocks are kept off mmap by M_MMAP_MAX instead.)
    if (mallopt(M_MMAP_MAX, 0) != 1 || mallopt(M_TRIM_THRESHOLD, 1 << 30) != 1)
        std::fprintf(stderr, "bench_codecs: the heap keeps no freed blocks; fresh memory is measured too\n");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto rate = [&](const char* name) { return reporter.Rate(name); };
    std::printf("\nRatios against the libraries on this machine (64 MiB):\n");
    PrintRatio("CalcCrc32", rate("BM_CalcCrc32"), rate("BM_ZlibCrc32Loop"), "(zlib crc32 loop)");
    if (rate("BM_CalcMD5")) PrintRatio("CalcMD5", rate("BM_CalcMD5"), OpensslSpeed("md5"), "(openssl speed md5)");
    if (rate("BM_AesDecrypt")) {
        auto speed = OpensslSpeed("-evp aes-256-cbc -decrypt");
        PrintRatio("AesDecrypt", rate("BM_AesDecrypt"), speed, "(openssl speed -evp aes-256-cbc -decrypt)");
        PrintRatio("AesDecrypt", rate("BM_AesDecrypt"), rate("BM_EvpDecryptOutOfPlace"),
                   "(EVP out of place, into a ready buffer)");
        PrintRatio("AesDecrypt&&", rate("BM_AesDecryptInPlace"), speed, "(openssl speed -evp aes-256-cbc -decrypt)");
    }
    PrintRatio("Decompress", rate("BM_Decompress"), rate("BM_ZlibInflateLoop"), "(zlib inflate loop)");
    std::printf("Notes: `openssl speed` decrypts in place; AesDecrypt(const&) keeps its input and returns a\n"
                "new vector, grown in cache-sized pieces that are zeroed just before the cipher fills\n"
                "them; AesDecrypt(&&) decrypts in the caller's buffer like `openssl speed`. Heap reuse\n"
                "is on for both sides; a call\n"
                "into fresh memory pays another %.1f ms per 64 MiB of result on this machine.\n",
                firstTouchMs);
    return 0;
}

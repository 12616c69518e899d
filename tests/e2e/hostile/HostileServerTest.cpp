// The player against a resource server and version-check service of our own
// that answer like an attacker would (or a plain-http network in the middle).
// The sample app is packed as for the demo: 1.0.0 in the package, 1.0.1
// published. Each case crafts one attack; the sound outcome is that the game
// starts on 1.0.0 (what is in place), nothing outside the data and cache
// directories changes, and no start needs much memory. Further groups: kills
// at exact moments of an install (through PlayerProbe.c), files damaged
// between two runs, and both services behind https.
#include "engine/core/File.h"
#include "framework/assets/EncryptUtility.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/assets/ZstdDelta.h"
#include "framework/core/BuildSettings.h"
#include "framework/verupdate/PatchIndex.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestResources.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using vela::test::ChildProcess;
using vela::test::TestResponse;

constexpr const char* kOld = "TheGame.Init: game version 1.0.0, res version 1.0.0";
constexpr const char* kNew = "TheGame.Init: game version 1.0.1, res version 1.0.1";
// 1.0.0's content republished as 1.0.2 (a rollback done right): every file that
// only 1.0.1 has becomes obsolete.
constexpr const char* kRollback = "TheGame.Init: game version 1.0.0, res version 1.0.2";

// The checksum as decimal text, the form used in manifest entries and in the offer's md5_pro.
std::string Crc(const std::string& bytes) {
    return std::to_string(vela::IntegrityUtility::CalcCrc32(engine::Bytes(bytes.begin(), bytes.end())));
}
std::string Md5(const std::string& bytes) { return vela::IntegrityUtility::CalcMD5(engine::Bytes(bytes.begin(), bytes.end())); }

// The manifest text with field `field` of its summary line set to `value`
// (2 platform, 4 channel, 5 app version, 6 resource version).
std::string WithSummaryField(const std::string& manifest, size_t field, const std::string& value) {
    std::string summary = manifest.substr(0, manifest.find('\n'));
    std::vector<std::string> fields;
    std::stringstream in(summary);
    for (std::string f; std::getline(in, f, ';');) fields.push_back(f);
    fields.at(field) = value;
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) out += (i ? ";" : "") + fields[i];
    return out + manifest.substr(summary.size());
}

// The manifest text with another resVersion in its summary line.
std::string Relabelled(const std::string& manifest, const std::string& version) { return WithSummaryField(manifest, 6, version); }

// The manifest with the entry of `path` replaced by `line`.
std::string WithEntry(const std::string& manifest, const std::string& path, const std::string& line) {
    // The newline and the semicolon pin down the whole path. Without the semicolon a search for
    // game.dll.bytes could stop at the entry of game.dll.bytes.sig.
    const size_t at = manifest.find("\n" + path + ";");
    EXPECT_NE(at, std::string::npos) << path;
    const size_t end = manifest.find('\n', at + 1);
    // The newline before the entry is kept, and the text resumes at the newline after it, so line
    // must come without one. The last entry may have no newline behind it.
    return manifest.substr(0, at + 1) + line + (end == std::string::npos ? "" : manifest.substr(end));
}

// The player's peak memory in an attack case stays within this much of a
// clean start's (which under the sanitizers is near 300 MiB, most of it the
// sanitizer's own; the cases differ from it by less than 20 MiB). An attack
// read unbounded needs far more: the body and the answer of 64 MB, the zip
// index that claims 2 GiB.
constexpr int64_t kPeakMarginKiB = 64 * 1024;

// LD_PRELOAD for the probe: a sanitizer runtime that this build uses must come first.
std::string ProbePreload() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t at = line.find('/');
        if (at == std::string::npos) continue;
        const std::string path = line.substr(at);
        const std::string name = fs::path(path).filename().string();
        if (name.rfind("libasan.so", 0) == 0 || name.rfind("libtsan.so", 0) == 0) return path + ":" + VELA_PLAYER_PROBE;
    }
    return VELA_PLAYER_PROBE;
}

// A zip file written byte by byte, so that its index can claim what the
// entries do not hold.
struct ZipEntry {
    std::string name;
    uint16_t method;     // 0 stored, 8 deflated
    std::string data;    // as stored in the file
    uint32_t crc;        // of the uncompressed bytes
    uint32_t size;       // the uncompressed size the index claims
};
std::string ZipOf(const std::vector<ZipEntry>& entries) {
    auto u16 = [](std::string& out, uint16_t v) { out.append({static_cast<char>(v & 0xff), static_cast<char>(v >> 8)}); };
    auto u32 = [&](std::string& out, uint32_t v) {
        u16(out, static_cast<uint16_t>(v & 0xffff));
        u16(out, static_cast<uint16_t>(v >> 16));
    };
    std::string file, index;
    for (const ZipEntry& e : entries) {
        const uint32_t offset = static_cast<uint32_t>(file.size());
        u32(file, 0x04034b50);
        u16(file, 20);
        u16(file, 0);
        u16(file, e.method);
        u32(file, 0); // time and date
        u32(file, e.crc);
        u32(file, static_cast<uint32_t>(e.data.size()));
        u32(file, e.size);
        u16(file, static_cast<uint16_t>(e.name.size()));
        u16(file, 0);
        file += e.name + e.data;
        u32(index, 0x02014b50);
        u16(index, 20);
        u16(index, 20);
        u16(index, 0);
        u16(index, e.method);
        u32(index, 0);
        u32(index, e.crc);
        u32(index, static_cast<uint32_t>(e.data.size()));
        u32(index, e.size);
        u16(index, static_cast<uint16_t>(e.name.size()));
        u32(index, 0); // extra and comment lengths
        u32(index, 0); // disk, internal attributes
        u32(index, 0); // external attributes
        u32(index, offset);
        index += e.name;
    }
    const uint32_t indexAt = static_cast<uint32_t>(file.size());
    file += index;
    u32(file, 0x06054b50);
    u32(file, 0);
    u16(file, static_cast<uint16_t>(entries.size()));
    u16(file, static_cast<uint16_t>(entries.size()));
    u32(file, static_cast<uint32_t>(index.size()));
    u32(file, indexAt);
    u16(file, 0);
    return file;
}

// `size` zero bytes deflated (raw, as in a zip), and their CRC-32.
std::pair<std::string, uint32_t> DeflatedZeros(size_t size) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    const std::string zeros(1 << 20, '\0');
    std::string out;
    uLong crc = crc32(0L, Z_NULL, 0);
    char buffer[1 << 16];
    for (size_t left = size; left > 0 || z.avail_in > 0;) {
        if (z.avail_in == 0 && left > 0) {
            const size_t n = std::min(left, zeros.size());
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
            z.avail_in = static_cast<uInt>(n);
            crc = crc32(crc, z.next_in, z.avail_in);
            left -= n;
        }
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, left == 0 && z.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
        if (left == 0 && z.avail_in == 0) break;
    }
    deflateEnd(&z);
    return {out, static_cast<uint32_t>(crc)};
}

// `bytes` with one byte changed at `at` and the four from `fixAt` set so that
// the whole keeps its CRC-32. The CRC is affine in the bytes, so the four
// bytes come from a 32-by-32 system over GF(2) (a change in the middle of a
// cipher text keeps its padding, which a change of the last bytes would not).
std::string SameCrcOtherBytes(std::string bytes, size_t at, size_t fixAt) {
    auto crc = [](const std::string& b) { return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(b.data()), static_cast<uInt>(b.size()))); };
    const uint32_t want = crc(bytes);
    bytes[at] ^= 0x5a;
    const std::string zeros(bytes.size(), '\0');
    const uint32_t zero = crc(zeros);
    uint32_t basis[32] = {}, combo[32] = {}; // reduced columns by leading bit, and the fix bits that make each
    for (int j = 0; j < 32; ++j) {
        std::string e = zeros;
        e[fixAt + j / 8] = static_cast<char>(1 << (j % 8));
        uint32_t v = crc(e) ^ zero, c = 1u << j;
        for (int b = 31; b >= 0 && v; --b) {
            if (!((v >> b) & 1)) continue;
            if (!basis[b]) {
                basis[b] = v;
                combo[b] = c;
                break;
            }
            v ^= basis[b];
            c ^= combo[b];
        }
    }
    uint32_t need = crc(bytes) ^ want, fix = 0;
    for (int b = 31; b >= 0; --b)
        if ((need >> b) & 1) {
            need ^= basis[b];
            fix ^= combo[b];
        }
    EXPECT_EQ(need, 0u);
    for (int j = 0; j < 32; ++j)
        if ((fix >> j) & 1) bytes[fixAt + j / 8] ^= static_cast<char>(1 << (j % 8));
    EXPECT_EQ(crc(bytes), want);
    return bytes;
}

class HostileServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new vela::test::TempDir();
        server = new vela::test::TestHttpServer();
        std::string cmd = "bash " + vela::test::ShellQuote(std::string(VELA_SOURCE_DIR) + "/scripts/demo-fixture.sh") + " " +
                          vela::test::ShellQuote(VELA_BINARY_DIR) + " " + vela::test::ShellQuote(dir->path()) + " " +
                          std::to_string(server->port()) + " 2>&1";
        auto r = vela::test::RunCommand(cmd);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        server->ServeDirectory("/gp", dir->Sub("server/gp"));
        Run clean = Player(Offline());
        ASSERT_NE(clean.log.find(kOld), std::string::npos) << clean.log;
        ASSERT_GT(clean.peakKiB, 0) << "the probe reports the peak memory";
        peakBoundKiB = clean.peakKiB + kPeakMarginKiB;
    }
    static void TearDownTestSuite() {
        delete server;
        delete dir;
    }

    void SetUp() override {
        std::error_code ec;
        // A version installed by an earlier start would otherwise decide what the next one runs.
        // The error code form does not throw when the directory is not there yet.
        fs::remove_all(dir->Sub("data"), ec);
        // The baseline is taken before the player starts, so any later difference comes from the
        // run.
        outside = Snapshot();
    }

    struct Run {
        int exitCode;
        std::string screen;
        std::string log;
        int64_t peakKiB; // the player's peak resident memory; -1 when it did not exit normally
    };
    struct Start {
        std::vector<std::string> args;  // after the directories
        std::string kill;               // VELA_PROBE_KILL of the probe (see PlayerProbe.c); "" for none
        std::string package = "package";
    };
    static Start Offline() {
        Start s;
        s.args = {"--offline"};
        return s;
    }
    static Start KilledAt(std::string kill) {
        Start s;
        s.kill = std::move(kill);
        return s;
    }
    static Run Player() { return Player(Start{}); }
    static Run Player(const Start& start) {
        std::vector<std::string> args{"--package", dir->Sub(start.package), "--data", dir->Sub("data/persistent"),
                                      "--cache", dir->Sub("data/cache"), "--seconds", "60"};
        args.insert(args.end(), start.args.begin(), start.args.end());
        const std::string peakFile = dir->Sub("player.peak");
        std::error_code ec;
        fs::remove(peakFile, ec);
        std::vector<std::string> env{"LD_PRELOAD=" + ProbePreload(), "VELA_PROBE_PEAK_RSS=" + peakFile};
        if (!start.kill.empty()) env.push_back("VELA_PROBE_KILL=" + start.kill);
        ChildProcess player(vela::test::BuiltProgram("player"), args, dir->Sub("player.out"), env);
        int code = player.Wait(std::chrono::seconds(90));
        const std::string logPath = dir->Sub("data/persistent/player.log");
        int64_t peakKiB = -1;
        if (engine::File::Exists(peakFile)) peakKiB = std::atoll(engine::File::ReadAllText(peakFile).substr(6).c_str());
        return {code, player.Output(), engine::File::Exists(logPath) ? engine::File::ReadAllText(logPath) : "", peakKiB};
    }

    // Every file outside the data directory with its size: the package, the server's files, the built versions.
    static std::map<std::string, uintmax_t> Snapshot() {
        std::map<std::string, uintmax_t> files;
        for (const auto& e : fs::recursive_directory_iterator(dir->path())) {
            const std::string path = e.path().string();
            if (path.rfind(dir->Sub("data"), 0) == 0 || path == dir->Sub("player.out") || path == dir->Sub("player.peak") ||
                !e.is_regular_file())
                continue;
            files[path] = e.file_size();
        }
        return files;
    }

    static std::string Manifest(const std::string& version) {
        return engine::File::ReadAllText(dir->Sub("res/" + version + "/VersionedResManifest.txt"));
    }
    static std::string ManifestSignature(const std::string& version) {
        return engine::File::ReadAllText(dir->Sub("res/" + version + "/VersionedResManifest.txt.sig"));
    }
    // The offer of `version` naming the manifest `name`.
    static void Offer(const std::string& version, const std::string& name, const std::string& manifest) {
        nlohmann::json body = {{"code", 1000},
                               {"data", {{"force", false}, {"hot", {{"hot_version", version}, {"md5_ver", name}, {"md5_pro", Crc(manifest)}}}}}};
        server->Respond("/ver/update", TestResponse::Ok(body.dump()));
    }
    // Serves a crafted manifest under `name`, with `signature` beside it (none: 404).
    static void ServeManifest(const std::string& name, const std::string& manifest, std::optional<std::string> signature) {
        server->Respond("/gp/" + name, TestResponse::Ok(manifest));
        server->Respond("/gp/" + name + ".sig", signature ? TestResponse::Ok(*signature) : TestResponse::Status(404));
    }
    // Offers 1.0.0's manifest, signed again as 1.0.2, with the files it needs beside the published ones.
    static void OfferRollback() {
        const std::string m = Relabelled(Manifest("1.0.0"), "1.0.2");
        ServeManifest("rollback.txt", m, vela::test::DevSignatureOf(m));
        for (const auto& e : fs::directory_iterator(dir->Sub("res/1.0.0")))
            if (!fs::exists(dir->Sub("server/gp/" + e.path().filename().string())))
                server->Respond("/gp/" + e.path().filename().string(), TestResponse::Ok(engine::File::ReadAllText(e.path().string())));
        Offer("1.0.2", "rollback.txt", m);
    }
    // Offers 1.0.1 signed again as 1.0.2 with one more entry, `path` stored
    // under `md5` (so its versioned name is `md5` and the path's extension).
    static void OfferWithEntry(const std::string& path, const std::string& md5) {
        const std::string pad(16, 'p');
        const std::string name = md5 + fs::path(path).extension().string();
        server->Respond("/gp/" + name, TestResponse::Ok(pad));
        const std::string m = Relabelled(Manifest("1.0.1"), "1.0.2") + "\n" + path + ";16;" + md5 + ";" + Crc(pad);
        ServeManifest(Md5(path) + ".txt", m, vela::test::DevSignatureOf(m));
        Offer("1.0.2", Md5(path) + ".txt", m);
    }
    // Offers 1.0.1 signed again as 1.0.2 with the file of `path` replaced by `bytes`.
    static void OfferWithBundle(const std::string& path, const std::string& bytes) {
        const std::string name = Md5(bytes) + fs::path(path).extension().string();
        server->Respond("/gp/" + name, TestResponse::Ok(bytes));
        const std::string m = Relabelled(WithEntry(Manifest("1.0.1"), path,
                                                   path + ";" + std::to_string(bytes.size()) + ";" + Md5(bytes) + ";" + Crc(bytes)),
                                         "1.0.2");
        ServeManifest("b" + Md5(bytes) + ".txt", m, vela::test::DevSignatureOf(m));
        Offer("1.0.2", "b" + Md5(bytes) + ".txt", m);
    }
    // The path of the entry of `version` whose path holds `fragment` (in any case).
    static std::string PathWith(const std::string& version, const std::string& fragment) {
        std::stringstream in(Manifest(version));
        std::string line;
        std::getline(in, line); // the summary
        auto lower = [](std::string t) {
            for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return t;
        };
        while (std::getline(in, line))
            if (lower(line).find(lower(fragment)) != std::string::npos) return line.substr(0, line.find(';'));
        ADD_FAILURE() << "no entry holds " << fragment;
        return "";
    }
    // Offers 1.0.1 signed again as 1.0.2 with the entry of `path` naming
    // `named`, while the server sends `served` under that name.
    static void OfferWithServedFile(const std::string& path, const std::string& named, const std::string& served) {
        const std::string name = Md5(named) + fs::path(path).extension().string();
        server->Respond("/gp/" + name, TestResponse::Ok(served));
        const std::string m = Relabelled(WithEntry(Manifest("1.0.1"), path,
                                                   path + ";" + std::to_string(named.size()) + ";" + Md5(named) + ";" + Crc(named)),
                                         "1.0.2");
        ServeManifest("f" + Md5(named) + ".txt", m, vela::test::DevSignatureOf(m));
        Offer("1.0.2", "f" + Md5(named) + ".txt", m);
    }
    // The file name under which `version` stores `path` (its MD5 and its extension).
    static std::string VersionedName(const std::string& version, const std::string& path) {
        const std::string m = Manifest(version);
        const size_t at = m.find("\n" + path + ";");
        EXPECT_NE(at, std::string::npos) << path;
        std::stringstream line(m.substr(at + 1, m.find('\n', at + 1) - at - 1));
        std::string field, md5;
        for (int i = 0; i < 3 && std::getline(line, field, ';'); ++i) md5 = field;
        return md5 + fs::path(path).extension().string();
    }
    // What is wrong with the version in force: every entry of the installed
    // manifest (or of the package's, when none is installed) must be in the
    // hot-update directory or the package with its MD5.
    static std::vector<std::string> ProblemsOfTheVersionInForce() {
        std::string path = dir->Sub("data/persistent/MyRes/VersionedResManifest.txt");
        if (!engine::File::Exists(path)) path = dir->Sub("package/MyRes/VersionedResManifest.txt");
        std::vector<std::string> problems;
        std::stringstream in(engine::File::ReadAllText(path));
        std::string line;
        std::getline(in, line); // the summary
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::vector<std::string> f;
            std::stringstream fields(line);
            for (std::string x; std::getline(fields, x, ';');) f.push_back(x);
            const std::string name = f.at(2) + fs::path(f.at(0)).extension().string();
            std::string file = dir->Sub("data/persistent/MyRes/" + name);
            if (!engine::File::Exists(file)) file = dir->Sub("package/MyRes/" + name);
            if (!engine::File::Exists(file)) problems.push_back(f[0] + ": missing");
            else if (Md5(engine::File::ReadAllText(file)) != f[2]) problems.push_back(f[0] + ": damaged");
        }
        return problems;
    }
    static void FlipAByte(const std::string& path) {
        std::string bytes = engine::File::ReadAllText(path);
        ASSERT_FALSE(bytes.empty()) << path;
        bytes[bytes.size() / 2] ^= 0x20;
        engine::File::WriteAllText(path, bytes);
    }

    // The offer that the publish of 1.0.1 wrote, as the honest service sends it.
    static void HonestOffer() {
        auto offer = nlohmann::json::parse(engine::File::ReadAllText(dir->Sub("server/_offers/gp.json")));
        nlohmann::json body = {{"code", 1000}, {"data", {{"force", false}, {"hot", offer["hot"]}}}};
        server->Respond("/ver/update", TestResponse::Ok(body.dump()));
    }

    // The name of the manifest that the publish of 1.0.1 offers, and the path of its patch index on the server.
    static std::string HonestManifestName() {
        auto offer = nlohmann::json::parse(engine::File::ReadAllText(dir->Sub("server/_offers/gp.json")));
        return offer["hot"]["md5_ver"].get<std::string>();
    }
    static std::string PatchIndexPath() { return "/gp/" + vela::PatchIndex::IndexName(HonestManifestName()); }
    // The server's files win over the test's answers, so a file served
    // otherwise is written into the served folder (`bytes` none: removed),
    // and put back as published by RestoreServedFiles.
    static void ReplaceServedFile(const std::string& path, std::optional<std::string> bytes) {
        const std::string file = dir->Sub("server" + path);
        if (!replaced.count(path))
            replaced[path] = engine::File::Exists(file) ? std::optional<std::string>(engine::File::ReadAllText(file)) : std::nullopt;
        if (bytes) engine::File::WriteAllText(file, *bytes);
        else engine::File::Delete(file);
    }
    static void RestoreServedFiles() {
        for (const auto& [path, bytes] : replaced) {
            if (bytes) engine::File::WriteAllText(dir->Sub("server" + path), *bytes);
            else engine::File::Delete(dir->Sub("server" + path));
        }
        replaced.clear();
    }
    // Serves `index` as 1.0.1's patch index, signed with the key the player trusts.
    static void ServePatchIndex(const vela::PatchIndex& index) {
        const engine::Bytes file = index.ToFile();
        const std::string text(file.begin(), file.end());
        ReplaceServedFile(PatchIndexPath(), text);
        ReplaceServedFile(PatchIndexPath() + ".sig", vela::test::DevSignatureOf(text));
    }

    static vela::test::TempDir* dir;
    static vela::test::TestHttpServer* server;
    static std::map<std::string, std::optional<std::string>> replaced; // served path -> as published
    static int64_t peakBoundKiB;
    std::map<std::string, uintmax_t> outside;
};

vela::test::TempDir* HostileServerTest::dir = nullptr;
vela::test::TestHttpServer* HostileServerTest::server = nullptr;
std::map<std::string, std::optional<std::string>> HostileServerTest::replaced;
int64_t HostileServerTest::peakBoundKiB = 0;

TEST_F(HostileServerTest, EveryAttackLeavesTheGameOnWhatIsInPlace) {
    const std::string aesKey = vela::BuildSettings::Instance().aesKey();
    const std::string aesIV = vela::BuildSettings::Instance().aesIV();
    struct Case {
        const char* name;
        std::function<void()> attack;
        const char* logLine; // what the player says about it
        bool thenHonest;     // the server is fixed: the next start updates
    };
    const Case cases[] = {
        {"an old manifest relabelled as the highest version, unsigned",
         [] {
             const std::string m = Relabelled(Manifest("1.0.0"), "4294967295.4294967295.4294967295.4294967295");
             ServeManifest("h1.txt", m, std::nullopt);
             Offer("4294967295.4294967295.4294967295.4294967295", "h1.txt", m);
         },
         "responsed: True, errorType: HttpError", true},
        {"an older signed version replayed as a newer one",
         [] {
             ServeManifest("h2.txt", Manifest("1.0.0"), ManifestSignature("1.0.0"));
             Offer("1.0.2", "h2.txt", Manifest("1.0.0"));
         },
         "it is of resource version \"1.0.0\", the offered version is \"1.0.2\"", false},
        {"a signed manifest offered under another version",
         [] {
             ServeManifest("h3.txt", Manifest("1.0.1"), ManifestSignature("1.0.1"));
             Offer("1.0.2", "h3.txt", Manifest("1.0.1"));
         },
         "it is of resource version \"1.0.1\", the offered version is \"1.0.2\"", false},
        {"a signed manifest of another channel",
         [] {
             const std::string m = WithSummaryField(Relabelled(Manifest("1.0.1"), "1.0.2"), 4, "ios");
             ServeManifest("r1.txt", m, vela::test::DevSignatureOf(m));
             Offer("1.0.2", "r1.txt", m);
         },
         "The target manifest is refused: its channel is \"ios\", the app's is \"gp\"", true},
        {"a signed manifest of another platform",
         [] {
             const std::string m = WithSummaryField(Relabelled(Manifest("1.0.1"), "1.0.2"), 2, "iOS");
             ServeManifest("r2.txt", m, vela::test::DevSignatureOf(m));
             Offer("1.0.2", "r2.txt", m);
         },
         "The target manifest is refused: its platform is \"iOS\", the app's is \"Android\"", true},
        {"a signed manifest of a newer app",
         [] {
             const std::string m = WithSummaryField(Relabelled(Manifest("1.0.1"), "1.0.2"), 5, "2.0.0");
             ServeManifest("r3.txt", m, vela::test::DevSignatureOf(m));
             Offer("1.0.2", "r3.txt", m);
         },
         "The target manifest is refused: its app version is \"2.0.0\", newer than the app's \"1.0.0\"", true},
        {"a signed manifest that names one path twice",
         [] {
             const std::string base = Relabelled(Manifest("1.0.1"), "1.0.2");
             const std::string line = base.substr(base.find('\n') + 1, base.find('\n', base.find('\n') + 1) - base.find('\n') - 1);
             const std::string m = base + "\n" + line;
             ServeManifest("s1.txt", m, vela::test::DevSignatureOf(m));
             Offer("1.0.2", "s1.txt", m);
         },
         "is named twice", true},
        {"a signed manifest that lacks a bundle its bundle manifest names",
         [] {
             const std::string base = Relabelled(Manifest("1.0.1"), "1.0.2");
             const std::string path = PathWith("1.0.1", "AssetBundles/prefabs");
             const size_t at = base.find("\n" + path + ";");
             const std::string m = base.substr(0, at) + base.substr(base.find('\n', at + 1));
             ServeManifest("s2.txt", m, vela::test::DevSignatureOf(m));
             Offer("1.0.2", "s2.txt", m);
         },
         "its bundle manifest names the bundle \"", true},
        {"an unsigned manifest",
         [] {
             ServeManifest("h4.txt", Manifest("1.0.1"), std::nullopt);
             Offer("1.0.1", "h4.txt", Manifest("1.0.1"));
         },
         "responsed: True, errorType: HttpError", false},
        {"a manifest signed by another key",
         [] {
             ServeManifest("h5.txt", Manifest("1.0.1"), vela::test::UntrustedSignatureOf(Manifest("1.0.1")));
             Offer("1.0.1", "h5.txt", Manifest("1.0.1"));
         },
         "its signature does not match", false},
        {"a module whose signature fails (in a manifest the signer made by mistake)",
         [&] {
             engine::Bytes sig = vela::EncryptUtility::AesEncrypt(engine::Bytes(64, 7), aesKey, aesIV);
             const std::string stored(sig.begin(), sig.end());
             server->Respond("/gp/" + Md5(stored) + ".sig", TestResponse::Ok(stored));
             const std::string m = Relabelled(
                 WithEntry(Manifest("1.0.1"), "RawFiles/hotdlls/game.dll.bytes.sig",
                           "RawFiles/hotdlls/game.dll.bytes.sig;" + std::to_string(stored.size()) + ";" + Md5(stored) + ";" + Crc(stored)),
                 "1.0.2");
             ServeManifest("h6.txt", m, vela::test::DevSignatureOf(m));
             Offer("1.0.2", "h6.txt", m);
         },
         "its signature does not match the module", true},
        {"a file with the size and CRC-32 of its signed entry but other bytes",
         [] {
             const std::string named = vela::test::Pattern(4000, 1);
             OfferWithServedFile(PathWith("1.0.1", "GameSettings"), named,
                                 vela::test::WithCrc32(vela::test::Pattern(4000, 2), static_cast<uint32_t>(std::stoul(Crc(named)))));
         },
         "the file is not the one its name gives: its MD5 is ", true},
        {"a manifest that trickles (20 bytes a second, never 5 s without one)",
         [] {
             const std::string m = Relabelled(Manifest("1.0.1"), "1.0.2");
             server->Respond("/gp/t1.txt", TestResponse::Ok(m).Throttled(20));
             server->Respond("/gp/t1.txt.sig", TestResponse::Ok(vela::test::DevSignatureOf(m)));
             Offer("1.0.2", "t1.txt", m);
         },
         "the target manifest t1.txt trickled: ", true},
        {"a file that trickles (20 bytes a second)",
         [] {
             const std::string named = vela::test::Pattern(4000, 3);
             OfferWithServedFile(PathWith("1.0.1", "GameSettings"), named, named);
             server->Respond("/gp/" + Md5(named) + ".txt", TestResponse::Ok(named).Throttled(20));
         },
         "the downloads trickled: ", true},
        {"a body far longer than its entry",
         [] {
             const std::string pad(16, 'p');
             server->Respond("/gp/" + Md5(pad) + ".txt", TestResponse::Ok(std::string(64 << 20, 'x')));
             const std::string m = Relabelled(Manifest("1.0.1"), "1.0.2") + "\nRawFiles/pad.txt;16;" + Md5(pad) + ";" + Crc(pad);
             ServeManifest("h7.txt", m, vela::test::DevSignatureOf(m));
             Offer("1.0.2", "h7.txt", m);
         },
         "is larger than its 16 bytes and is refused", true},
        {"a bundle whose index claims 2 GiB for an entry of a few bytes",
         [] {
             const std::string bundle = ZipOf({{"BundleIndex.json", 0, "{}", 0, 2}, {"Assets/Audio/Theme.ogg", 0, "tiny", 0, 0x7fffffffu}});
             OfferWithBundle("AssetBundles/audio.vbundle", bundle);
         },
         "claims 2147483647 bytes from 4 stored bytes", true},
        {"a bundle of 1 MB that inflates to 1.2 GiB",
         [] {
             auto [zeros, crc] = DeflatedZeros(250u << 20);
             std::vector<ZipEntry> entries;
             for (int i = 0; i < 5; ++i) entries.push_back({"Assets/Audio/Pad" + std::to_string(i) + ".ogg", 8, zeros, crc, 250u << 20});
             OfferWithBundle("AssetBundles/audio.vbundle", ZipOf(entries));
         },
         "its entries add up to more than 1073741824 bytes", true},
        {"a version answer of 64 MB",
         [] { server->Respond("/ver/update", TestResponse::Ok("{\"code\":1000,\"pad\":\"" + std::string(64 << 20, 'x') + "\"}")); },
         "The answer is longer than 4194304 bytes and is not read", false},
        {"a version answer nested 100,000 deep",
         [] {
             server->Respond("/ver/update", TestResponse::Ok(R"({"data":{"force":)" + std::string(100000, '[') +
                                                            std::string(100000, ']') + "}}"));
         },
         "the version-check answer cannot be read", false},
        {"a manifest name that climbs out of the channel",
         [] { Offer("1.0.2", "../../../escaped.txt", "x"); }, "is not a plain file name", false},
        {"a manifest name with a NUL", [] { Offer("1.0.2", std::string("m.txt\0/../x", 11), "x"); },
         "is not a plain file name", false},
        {"the updater's own file name as the manifest", [] { Offer("1.0.2", "DownloadList.txt", "x"); },
         "is not a plain file name", false},
        {"a signed entry named as a work list's journal", [] { OfferWithEntry("RawFiles/x.journal", "DownloadList"); },
         "which is not a plain file name", true},
        {"a signed entry named as a partial download", [] { OfferWithEntry("RawFiles/y.part", Md5(std::string(16, 'p'))); },
         "which is not a plain file name", true},
        {"a signed entry named as a temporary file of a killed run",
         [] { OfferWithEntry("RawFiles/z.tmp-0123456789abcdef", Md5(std::string(16, 'p'))); }, "which is not a plain file name", true},
        {"a version text that forges a log line and drives the terminal",
         [] { Offer("1.0.2\r\n2026-01-01T00:00:00.000Z [Error] forged\x1b]0;owned\x07\x1b[2J", "h8.txt", "x"); },
         "is not a version text", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.attack();
        Run run = Player();
        EXPECT_EQ(run.exitCode, 0) << run.screen;
        EXPECT_GT(run.peakKiB, 0);
        EXPECT_LT(run.peakKiB, peakBoundKiB) << "KiB at the peak, against a clean start's + " << kPeakMarginKiB;
        EXPECT_NE(run.log.find(kOld), std::string::npos) << "the game starts on what is in place\n" << run.log;
        EXPECT_NE(run.log.find(c.logLine), std::string::npos) << run.log;
        EXPECT_FALSE(engine::File::Exists(dir->Sub("data/persistent/MyRes/VersionedResManifest.txt")));
        EXPECT_EQ(Snapshot(), outside) << "nothing outside the data directories changes";
        // No line of the log or the screen is the server's, and no escape reaches the terminal.
        EXPECT_EQ(run.log.find("\n2026-01-01T00:00:00.000Z [Error] forged"), std::string::npos);
        EXPECT_EQ(run.log.find('\x1b'), std::string::npos);
        EXPECT_EQ(run.screen.find('\x1b'), std::string::npos);
        if (c.thenHonest) {
            HonestOffer();
            Run fixed = Player();
            EXPECT_EQ(fixed.exitCode, 0) << fixed.screen;
            EXPECT_NE(fixed.log.find(kNew), std::string::npos) << "the next start is not stuck\n" << fixed.log;
        }
    }
}

// A forged file in place with its entry's size and CRC-32 (which anyone can
// match) does not outlive the next honest update that keeps its name: the
// update finds that its bytes are not the ones its name gives, fetches it
// again, and the version it installs is whole.
TEST_F(HostileServerTest, AForgedFileInstalledEarlierIsMendedByTheNextHonestUpdate) {
    const std::string extra = vela::test::Pattern(3000, 5);
    const std::string served = "/gp/" + Md5(extra) + ".txt";
    server->Respond(served, TestResponse::Ok(extra));
    const std::string withExtra =
        Relabelled(Manifest("1.0.1"), "1.0.2") + "\nRawFiles/extra.txt;3000;" + Md5(extra) + ";" + Crc(extra);
    ServeManifest("e2.txt", withExtra, vela::test::DevSignatureOf(withExtra));
    Offer("1.0.2", "e2.txt", withExtra);
    ASSERT_NE(Player().log.find("TheGame.Init: game version 1.0.1, res version 1.0.2"), std::string::npos);
    const std::string installed = dir->Sub("data/persistent/MyRes/" + Md5(extra) + ".txt");
    engine::File::WriteAllText(installed, vela::test::WithCrc32(std::string(extra.size(), 'x'),
                                                                static_cast<uint32_t>(std::stoul(Crc(extra)))));
    ASSERT_EQ(ProblemsOfTheVersionInForce(), std::vector<std::string>{"RawFiles/extra.txt: damaged"});

    const std::string again = Relabelled(withExtra, "1.0.3");
    ServeManifest("e3.txt", again, vela::test::DevSignatureOf(again));
    Offer("1.0.3", "e3.txt", again);
    Run mended = Player();
    EXPECT_EQ(mended.exitCode, 0) << mended.screen;
    EXPECT_NE(mended.log.find("TheGame.Init: game version 1.0.1, res version 1.0.3"), std::string::npos) << mended.log;
    EXPECT_NE(mended.log.find("The installed file " + installed + " for \"RawFiles/extra.txt\" is fetched again: its MD5 is "),
              std::string::npos)
        << mended.log;
    EXPECT_EQ(server->RequestCount(served), 2u);
    EXPECT_EQ(ProblemsOfTheVersionInForce(), std::vector<std::string>{});
    EXPECT_EQ(engine::File::ReadAllText(installed), extra);
    EXPECT_EQ(Snapshot(), outside);
}

// A local process that can write the cache plants a link at the partial
// path of a file the update will download, pointing at a file of its choice:
// the download never writes through it, and the update installs as usual.
TEST_F(HostileServerTest, ALinkPlantedAtAPartialDownloadIsNeverWrittenThrough) {
    const std::string victim = dir->Sub("victim.txt");
    engine::File::WriteAllText(victim, "precious");
    outside = Snapshot();
    const std::string module = VersionedName("1.0.1", PathWith("1.0.1", "game.dll.bytes"));
    fs::create_directories(dir->Sub("data/cache/MyRes"));
    const std::string part = dir->Sub("data/cache/MyRes/" + module + ".part");
    fs::create_symlink(victim, part);
    HonestOffer();
    Run run = Player();
    EXPECT_EQ(run.exitCode, 0) << run.screen;
    EXPECT_NE(run.log.find(kNew), std::string::npos) << run.log;
    EXPECT_EQ(engine::File::ReadAllText(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(part)));
    EXPECT_EQ(ProblemsOfTheVersionInForce(), std::vector<std::string>{});
    EXPECT_EQ(Snapshot(), outside);
    fs::remove(victim);
}

// A kill (a power cut, the system ending the app) at the moments of the
// install that matter: just before and just after the target manifest is
// renamed into place, and between the deletions of obsolete files after it.
// The update goes from an installed 1.0.1 to a 1.0.2 that makes 1.0.1's own
// files obsolete. The next start, offline and then online, runs one version
// whole: every file its manifest names is there with its MD5, and the game
// enters on it.
TEST_F(HostileServerTest, AKillDuringTheInstallLeavesOneWholeVersion) {
    const std::string manifest = dir->Sub("data/persistent/MyRes/VersionedResManifest.txt");
    const std::string obsoleteModule = dir->Sub("data/persistent/MyRes/" + VersionedName("1.0.1", "RawFiles/hotdlls/game.dll.bytes"));
    struct Case {
        const char* name;
        std::string kill;
        const char* afterKill; // the version the next start runs
    };
    const Case cases[] = {
        {"before the manifest is renamed into place", "rename:before:" + manifest, kNew},
        {"right after the manifest is renamed into place", "rename:after:" + manifest, kRollback},
        {"between two deletions of obsolete files", "unlink:after:" + obsoleteModule, kRollback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        HonestOffer();
        ASSERT_NE(Player().log.find(kNew), std::string::npos);
        OfferRollback();
        Run killed = Player(KilledAt(c.kill));
        EXPECT_EQ(killed.exitCode, 128 + SIGKILL) << "the kill point was reached\n" << killed.log;
        EXPECT_EQ(ProblemsOfTheVersionInForce(), std::vector<std::string>{});
        Run offline = Player(Offline());
        EXPECT_EQ(offline.exitCode, 0) << offline.screen;
        EXPECT_NE(offline.log.find(c.afterKill), std::string::npos) << offline.log;
        Run online = Player();
        EXPECT_EQ(online.exitCode, 0) << online.screen;
        EXPECT_NE(online.log.find(kRollback), std::string::npos) << online.log;
        EXPECT_EQ(ProblemsOfTheVersionInForce(), std::vector<std::string>{});
        EXPECT_EQ(Snapshot(), outside);
    }
}

// A file that an earlier, killed run completed is damaged before the next
// start (a byte flipped on the storage): in the cache after its download, or
// in the hot-update directory after its copy. The next start does not take it
// on the work list's word: it fetches or copies it again, and installs 1.0.1
// with every file as published.
TEST_F(HostileServerTest, AFileDamagedBetweenTwoRunsIsFetchedAgainNotInstalled) {
    const std::string module = VersionedName("1.0.1", "RawFiles/hotdlls/game.dll.bytes");
    // Whole files only (as from a server that publishes no patches), so that the module is downloaded.
    ReplaceServedFile(PatchIndexPath(), std::nullopt);
    struct Case {
        const char* name;
        std::string kill;
        std::string damaged;
        const char* logLine;
        size_t moduleRequests; // of both runs together
    };
    const Case cases[] = {
        {"downloaded, killed before the copies start", "rename:before:" + dir->Sub("data/cache/MyRes/CopyList.txt"),
         dir->Sub("data/cache/MyRes/" + module), "The downloaded file is missing or has changed, it is downloaded again: ", 2},
        {"copied, killed before the manifest is installed",
         "rename:before:" + dir->Sub("data/persistent/MyRes/VersionedResManifest.txt"),
         dir->Sub("data/persistent/MyRes/" + module), "The copied file is missing or has changed, it is copied again: ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        HonestOffer();
        const size_t before = server->RequestCount("/gp/" + module);
        Run killed = Player(KilledAt(c.kill));
        EXPECT_EQ(killed.exitCode, 128 + SIGKILL) << "the kill point was reached\n" << killed.log;
        FlipAByte(c.damaged);
        Run next = Player();
        EXPECT_EQ(next.exitCode, 0) << next.screen;
        EXPECT_NE(next.log.find(c.logLine + c.damaged), std::string::npos) << next.log;
        EXPECT_NE(next.log.find(kNew), std::string::npos) << next.log;
        EXPECT_EQ(server->RequestCount("/gp/" + module) - before, c.moduleRequests);
        EXPECT_EQ(ProblemsOfTheVersionInForce(), std::vector<std::string>{});
        EXPECT_EQ(Snapshot(), outside);
    }
    RestoreServedFiles();
}

// What the server offers besides whole files is an offer, never a condition:
// a patch or an index that is not what it should be, even one signed with
// the key the player trusts, leaves the update on whole files, and the
// player installs the honest 1.0.1 (every file has the MD5 of its name).
TEST_F(HostileServerTest, APatchOrIndexThatIsNotWhatItShouldBeLeavesTheUpdateOnWholeFiles) {
    const std::string aesKey = vela::BuildSettings::Instance().aesKey();
    const std::string aesIV = vela::BuildSettings::Instance().aesIV();
    const std::string modulePath = "RawFiles/hotdlls/game.dll.bytes";
    const std::string module = VersionedName("1.0.1", modulePath);
    const std::string stored = engine::File::ReadAllText(dir->Sub("res/1.0.1/" + module));
    const std::string builtIn = VersionedName("1.0.0", modulePath);
    const std::string baseMd5 = builtIn.substr(0, 32), targetMd5 = module.substr(0, 32);
    const engine::Bytes plain =
        vela::EncryptUtility::AesDecrypt(engine::Bytes(stored.begin(), stored.end()), aesKey, aesIV);
    // An index listing one frame for the module, served with it.
    auto offerFrame = [&](const std::string& manifestName, bool patch, bool plainForm, const std::string& base,
                          const engine::Bytes& frame) {
        vela::PatchIndexItem item;
        item.kind = patch ? vela::PatchIndexItem::Kind::Patch : vela::PatchIndexItem::Kind::Compressed;
        item.filePath = modulePath;
        item.targetMd5 = targetMd5;
        item.plain = plainForm;
        item.baseMd5 = patch ? base : "";
        item.fileName = patch ? vela::PatchIndex::PatchName(base, targetMd5) : vela::PatchIndex::CompressedName(targetMd5);
        item.size = static_cast<int64_t>(frame.size());
        item.crc32 = vela::IntegrityUtility::CalcCrc32(frame);
        vela::PatchIndex index(manifestName);
        index.Add(item);
        ServePatchIndex(index);
        ReplaceServedFile("/gp/" + item.fileName, std::string(frame.begin(), frame.end()));
        return "/gp/" + item.fileName;
    };
    const std::string lacked = Md5("a module no player holds");
    // The bound of memory: the honest update's own peak (it rebuilds the module from its patch) and the margin.
    SetUp();
    HonestOffer();
    Run honest = Player();
    ASSERT_NE(honest.log.find(kNew), std::string::npos) << honest.log;
    ASSERT_GT(honest.peakKiB, 0);
    const int64_t updatePeakBoundKiB = honest.peakKiB + kPeakMarginKiB;
    struct Case {
        const char* name;
        std::function<std::string()> attack; // the frame's path on the server ("" for none)
        const char* logLine;
        bool frameFetched;
    } cases[] = {
        {"a patch bomb: 256 MiB from a few kilobytes",
         [&] { return offerFrame(HonestManifestName(), true, true, baseMd5, vela::ZstdDelta::Compress(engine::Bytes(256u << 20, 0), 1)); },
         "would write 268435456 bytes", true},
        {"a patch against another base than the one it names",
         [&] {
             // Made from the package's module, listed as from another file the player holds.
             const std::string base = engine::File::ReadAllText(dir->Sub("res/1.0.0/" + builtIn));
             const engine::Bytes basePlain = vela::EncryptUtility::AesDecrypt(engine::Bytes(base.begin(), base.end()), aesKey, aesIV);
             const std::string other = VersionedName("1.0.0", PathWith("1.0.0", "GameSettings")).substr(0, 32);
             return offerFrame(HonestManifestName(), true, true, other, vela::ZstdDelta::MakePatch(basePlain, plain, 3));
         },
         "is not used, the whole file is downloaded", true},
        {"an index naming a base the player lacks",
         [&] { return offerFrame(HonestManifestName(), true, true, lacked, vela::ZstdDelta::Compress(plain, 3)); },
         "New files to fetch as patches or compressed copies: 0 of", false},
        {"an index signed for another version",
         [&] { return offerFrame(Md5("another version") + ".txt", false, true, "", vela::ZstdDelta::Compress(plain, 3)); },
         "published with another manifest", false},
        {"a result with the module's size and CRC-32 but other bytes",
         [&] {
             // Stored bytes that decrypt (their last blocks are the module's), as a patch of their content.
             const std::string forged = SameCrcOtherBytes(stored, 100, 200);
             const engine::Bytes forgedPlain =
                 vela::EncryptUtility::AesDecrypt(engine::Bytes(forged.begin(), forged.end()), aesKey, aesIV);
             const std::string base = engine::File::ReadAllText(dir->Sub("res/1.0.0/" + builtIn));
             const engine::Bytes basePlain = vela::EncryptUtility::AesDecrypt(engine::Bytes(base.begin(), base.end()), aesKey, aesIV);
             return offerFrame(HonestManifestName(), true, true, baseMd5, vela::ZstdDelta::MakePatch(basePlain, forgedPlain, 3));
         },
         "its MD5 is ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        HonestOffer();
        const size_t wholeBefore = server->RequestCount("/gp/" + module);
        const std::string frame = c.attack();
        outside = Snapshot(); // with the attack's files on the server
        const size_t frameBefore = server->RequestCount(frame);
        Run run = Player();
        EXPECT_EQ(run.exitCode, 0) << run.screen;
        EXPECT_LT(run.peakKiB, updatePeakBoundKiB) << "KiB at the peak, against the honest update's + " << kPeakMarginKiB;
        EXPECT_NE(run.log.find(kNew), std::string::npos) << "the honest update is installed\n" << run.log;
        EXPECT_NE(run.log.find(c.logLine), std::string::npos) << run.log;
        EXPECT_EQ(server->RequestCount(frame) - frameBefore, c.frameFetched ? 1u : 0u);
        EXPECT_EQ(server->RequestCount("/gp/" + module) - wholeBefore, 1u) << "the module came whole";
        EXPECT_EQ(ProblemsOfTheVersionInForce(), std::vector<std::string>{});
        EXPECT_EQ(Snapshot(), outside);
    }
    RestoreServedFiles();
}

// A kill while the module is rebuilt from its patch, or just after, and a
// byte flipped in what it left: the next start takes nothing half done, and
// rebuilds the module from the patch already in the cache (no download).
TEST_F(HostileServerTest, AKillDuringAPatchIsResumedFromThePatchInTheCache) {
    const std::string module = VersionedName("1.0.1", "RawFiles/hotdlls/game.dll.bytes");
    const std::string rebuilt = dir->Sub("data/cache/MyRes/" + module);
    struct Case {
        const char* name;
        std::string kill;
        bool flipRebuilt;
    } cases[] = {
        {"before the rebuilt module is named", "rename:before:" + rebuilt, false},
        {"after it is named, and a byte of it flipped", "rename:after:" + rebuilt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        HonestOffer();
        const size_t before = server->requests().size();
        Run killed = Player(KilledAt(c.kill));
        EXPECT_EQ(killed.exitCode, 128 + SIGKILL) << "the kill point was reached\n" << killed.log;
        if (c.flipRebuilt) FlipAByte(rebuilt);
        const size_t afterKill = server->requests().size();
        Run next = Player();
        EXPECT_EQ(next.exitCode, 0) << next.screen;
        EXPECT_NE(next.log.find(kNew), std::string::npos) << next.log;
        EXPECT_NE(next.log.find("is in the cache already"), std::string::npos) << next.log;
        EXPECT_NE(next.log.find("【√√√】Rebuilt from its patch"), std::string::npos) << next.log;
        size_t frames = 0, whole = 0;
        const auto requests = server->requests();
        for (size_t i = before; i < requests.size(); ++i) {
            frames += requests[i].path.find(".zpatch") != std::string::npos ? 1 : 0;
            whole += requests[i].path == "/gp/" + module ? 1 : 0;
        }
        EXPECT_EQ(frames, 1u) << "the patch was fetched once, by the killed run";
        EXPECT_GT(afterKill, before);
        EXPECT_EQ(whole, 0u) << "the module never came whole";
        EXPECT_EQ(ProblemsOfTheVersionInForce(), std::vector<std::string>{});
        EXPECT_EQ(Snapshot(), outside);
    }
}

// Both services behind https, as a release would have them. A redirect from
// there to plain http is a network in the middle taking the protection off:
// the player does not follow it (the plain server never hears from it), says
// why, and starts on what is in place. A certificate that does not verify is
// no answer either, with the TLS error in the log.
TEST_F(HostileServerTest, HttpsIsNeverLeftForPlainHttp) {
    vela::test::TestHttpServer tls(vela::test::TestHttpServer::Scheme::HttpsSelfSigned);
    std::error_code ec;
    fs::remove_all(dir->Sub("tls"), ec);
    fs::create_directories(dir->Sub("tls"));
    fs::copy(dir->Sub("package"), dir->Sub("tls/package"), fs::copy_options::recursive);
    const std::string appConfigPath = dir->Sub("tls/package/Resources/AppConfig.asset");
    auto appConfig = nlohmann::json::parse(engine::File::ReadAllText(appConfigPath));
    appConfig["data"]["fetchUpdateURL"] = tls.Url("");
    appConfig["data"]["resUpdateURL"] = tls.Url("");
    engine::File::WriteAllText(appConfigPath, appConfig.dump());
    const std::string caFile = dir->Sub("tls/ca.pem");
    engine::File::WriteAllText(caFile, tls.CertificatePem());
    // The https server has the published version too, file by file.
    for (const auto& e : fs::directory_iterator(dir->Sub("server/gp")))
        tls.Respond("/gp/" + e.path().filename().string(), TestResponse::Ok(engine::File::ReadAllText(e.path().string())));
    const std::string offer = [&] {
        auto published = nlohmann::json::parse(engine::File::ReadAllText(dir->Sub("server/_offers/gp.json")));
        return nlohmann::json({{"code", 1000}, {"data", {{"force", false}, {"hot", published["hot"]}}}}).dump();
    }();
    const std::string manifestName =
        nlohmann::json::parse(engine::File::ReadAllText(dir->Sub("server/_offers/gp.json")))["hot"]["md5_ver"];
    server->Respond("/ver/update", TestResponse::Ok(offer));

    // libcurl's words for a redirect to a protocol the request may not switch to.
    const std::string kRedirectRefused = "Protocol \"http\" not supported or disabled in libcurl";
    struct Case {
        const char* name;
        std::function<void()> serve;
        bool trusted;            // the player is given the server's certificate
        std::vector<std::string> logLines;
        const char* game;
    };
    const Case cases[] = {
        {"an honest https server",
         [&] { tls.Respond("/ver/update", TestResponse::Ok(offer)); }, true, {}, kNew},
        {"the version check redirected to plain http",
         [&] { tls.Respond("/ver/update", TestResponse::Redirect(server->Url("/ver/update"))); }, true,
         {"No answer from " + tls.Url("/ver/update") + ": " + kRedirectRefused}, kOld},
        {"the target manifest redirected to plain http",
         [&] {
             tls.Respond("/ver/update", TestResponse::Ok(offer));
             tls.Respond("/gp/" + manifestName, TestResponse::Redirect(server->Url("/gp/" + manifestName)));
         },
         true, {"A download attempt failed: " + tls.Url("/gp/" + manifestName) + " (HTTP status 0, " + kRedirectRefused + ")"},
         kOld},
        {"a certificate the player does not trust",
         [&] { tls.Respond("/ver/update", TestResponse::Ok(offer)); }, false,
         {"No answer from " + tls.Url("/ver/update") + ": SSL certificate problem: self-signed certificate"}, kOld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.serve();
        const size_t plainBefore = server->requests().size();
        Start start;
        start.package = "tls/package";
        if (c.trusted) start.args = {"--ca-file", caFile};
        Run run = Player(start);
        EXPECT_EQ(run.exitCode, 0) << run.screen;
        EXPECT_NE(run.log.find(c.game), std::string::npos) << run.log;
        for (const std::string& line : c.logLines) EXPECT_NE(run.log.find(line), std::string::npos) << line << "\n" << run.log;
        EXPECT_EQ(server->requests().size(), plainBefore) << "the plain server hears nothing";
        EXPECT_EQ(Snapshot(), outside);
    }
}

} // namespace

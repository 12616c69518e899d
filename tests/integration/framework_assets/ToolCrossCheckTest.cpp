// The codecs against tools nobody here wrote: openssl enc, gzip, md5sum and
// Python's zlib, on the same bytes through temporary files.
#include "framework/assets/CompressUtility.h"
#include "framework/assets/EncryptUtility.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/core/Base64.h"
#include "framework/core/BuildSettings.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using Bytes = std::vector<uint8_t>;
using vela::test::RunCommand;
using vela::test::ShellQuote;

// The fixed seed makes the bytes the same on every run, so a failure can be repeated from the size
// and seed alone.
Bytes Noise(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

// Gives data that compresses very well. The word list has 46 characters, and 13 steps move the
// index by 13 * 7 + 1 = 92, twice its length, so the output repeats every 13 bytes: b[0] and b[13]
// are both 'a'.
Bytes Texty(size_t n) {
    const std::string words = "asset bundle manifest version update resource ";
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(words[(i * 7 + i / 13) % words.size()]);
    return b;
}

// Writes two lower-case digits per byte, high half first, so 0x0A becomes "0a". This is the form
// openssl takes for -K and -iv.
std::string Hex(const Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// 15, 16 and 17 lie around the AES block size, 65537 is one past 64 KiB, and 0 covers empty input.
const std::vector<size_t> kSizes = {0, 1, 15, 16, 17, 1000, 65537, 1 << 20};

class ToolCrossCheck : public ::testing::Test {
protected:
    vela::test::TempDir dir;

    // Returns the full path for use in a command line. Tests reuse the same few names from one
    // loop round to the next.
    std::string Write(const std::string& name, const Bytes& bytes) {
        std::string path = dir.Sub(name);
        engine::File::WriteAllBytes(path, bytes);
        return path;
    }
    Bytes Read(const std::string& name) { return engine::File::ReadAllBytes(dir.Sub(name)); }
    // A failed ASSERT leaves only this helper. The calling test goes on and may then read an
    // output file left by an earlier round.
    void Run(const std::string& command) {
        auto result = RunCommand(command);
        ASSERT_EQ(result.exitCode, 0) << command << "\n" << result.output;
    }
    // Returns the output even when the command failed, so the caller's comparison reports a
    // failure too.
    std::string Output(const std::string& command) {
        auto result = RunCommand(command);
        EXPECT_EQ(result.exitCode, 0) << command;
        return result.output;
    }
};

// Key and IV are held in Base64, the form EncryptUtility is given. OpensslEnc turns them into hex.
struct Cipher {
    const char* name; // openssl's
    std::string key, iv;
};

std::vector<Cipher> Ciphers() {
    // The build's own resource key, and a 128-bit key made for the test.
    const auto& settings = vela::BuildSettings::Instance();
    // The seed is fixed, so each call of Ciphers gives the same 128-bit key and IV.
    std::mt19937 rng(7);
    Bytes k16(16), iv(16);
    for (auto& b : k16) b = static_cast<uint8_t>(rng());
    for (auto& b : iv) b = static_cast<uint8_t>(rng());
    // The openssl name must fit the length of the decoded key: 16 bytes for aes-128-cbc, 32 for
    // aes-256-cbc.
    return {{"aes-256-cbc", settings.aesKey(), settings.aesIV()},
            {"aes-128-cbc", vela::Base64Encode(k16), vela::Base64Encode(iv)}};
}

// Passing -K and -iv gives openssl the raw key, so no key is derived from a pass phrase and no
// salt header precedes the cipher text. Error output is merged in, so Run can show it on failure.
std::string OpensslEnc(const Cipher& c, bool decrypt, const std::string& in, const std::string& out) {
    return "openssl enc -" + std::string(c.name) + (decrypt ? " -d" : "") + " -K " +
           Hex(vela::Base64Decode(c.key)) + " -iv " + Hex(vela::Base64Decode(c.iv)) + " -in " + ShellQuote(in) +
           " -out " + ShellQuote(out) + " 2>&1";
}

TEST_F(ToolCrossCheck, OpensslEncryptedFilesDecrypt) {
    for (const auto& c : Ciphers()) {
        for (size_t size : kSizes) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size));
            Bytes plain = Noise(size, static_cast<uint32_t>(size));
            std::string in = Write("plain", plain);
            Run(OpensslEnc(c, false, in, dir.Sub("cipher")));
            Bytes cipher = Read("cipher");
            // Padding adds 1 to 16 bytes, so a full last block gains a whole extra one: 0 and 15
            // give 16, while 16 and 17 give 32.
            EXPECT_EQ(cipher.size(), size / 16 * 16 + 16);
            EXPECT_EQ(vela::EncryptUtility::AesDecrypt(cipher, c.key, c.iv), plain);
            // Decrypts once more with the buffer handed over as an rvalue. This call must come
            // last, because the contents of cipher cannot be relied on afterwards.
            EXPECT_EQ(vela::EncryptUtility::AesDecrypt(std::move(cipher), c.key, c.iv), plain);
        }
    }
}

TEST_F(ToolCrossCheck, OurCipherTextDecryptsWithOpenssl) {
    for (const auto& c : Ciphers()) {
        for (size_t size : kSizes) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size));
            Bytes plain = Noise(size, static_cast<uint32_t>(size) + 1);
            // The reverse direction: our cipher text goes to the file and openssl must give back
            // the plain bytes.
            std::string in = Write("cipher", vela::EncryptUtility::AesEncrypt(plain, c.key, c.iv));
            Run(OpensslEnc(c, true, in, dir.Sub("plain")));
            EXPECT_EQ(Read("plain"), plain);
        }
    }
}

TEST_F(ToolCrossCheck, OpensslRejectsWhatWeReject) {
    // Damaged padding: both sides refuse the same cipher text.
    const Cipher c = Ciphers()[0];
    // 16 plain bytes become 32 cipher bytes, the second block being padding only. Cutting it off
    // leaves the noise's own last bytes to be read as padding.
    Bytes cipher = vela::EncryptUtility::AesEncrypt(Noise(16, 3), c.key, c.iv);
    cipher.resize(16); // the first block alone decrypts to noise as padding
    std::string in = Write("cipher", cipher);
    bool oursFailed = false;
    try {
        vela::EncryptUtility::AesDecrypt(cipher, c.key, c.iv);
    } catch (const engine::CryptographicException&) {
        oursFailed = true;
    }
    // Calls RunCommand directly, since Run would count a non-zero exit code as a test failure.
    // What is compared is that both sides reach the same verdict.
    bool theirsFailed = RunCommand(OpensslEnc(c, true, in, dir.Sub("plain"))).exitCode != 0;
    EXPECT_EQ(oursFailed, theirsFailed);
}

TEST_F(ToolCrossCheck, GzipReadsOurStreams) {
    for (size_t size : kSizes) {
        SCOPED_TRACE(size);
        // Odd sizes get noise that hardly compresses, even sizes get repeating text. Size 0 falls
        // under the text.
        Bytes data = size % 2 ? Noise(size, 11) : Texty(size);
        std::string in = Write("data.gz", vela::CompressUtility::Compress(data));
        Run("gzip -d -c " + ShellQuote(in) + " > " + ShellQuote(dir.Sub("data")) + " 2>/dev/null");
        EXPECT_EQ(Read("data"), data);
        // gzip also exits with a non-zero code when it only warns, as for garbage after the
        // stream, so Run catches that too.
        Run("gzip -t " + ShellQuote(in));
    }
}

TEST_F(ToolCrossCheck, WeReadGzipStreams) {
    for (const char* level : {"-1", "-6", "-9"}) {
        for (size_t size : kSizes) {
            SCOPED_TRACE(std::string(level) + " " + std::to_string(size));
            Bytes data = size % 2 ? Noise(size, 12) : Texty(size);
            std::string in = Write("data", data);
            Run("gzip " + std::string(level) + " -c " + ShellQuote(in) + " > " + ShellQuote(dir.Sub("data.gz")));
            EXPECT_EQ(vela::CompressUtility::Decompress(Read("data.gz")), data);
        }
    }
    // gzip with a file name in the header (FNAME), and two members in a row.
    Write("named", Texty(5000));
    // Members placed one after another decode to their contents joined, so a reader that stopped
    // after the first would return 5000 of the 10000 bytes. The cd keeps the stored name and the
    // shell words short.
    Run("cd " + ShellQuote(dir.path()) + " && gzip -k -f named && cat named.gz named.gz > twice.gz");
    Bytes twice = Texty(5000);
    twice.insert(twice.end(), twice.begin(), twice.end());
    EXPECT_EQ(vela::CompressUtility::Decompress(Read("named.gz")), Texty(5000));
    EXPECT_EQ(vela::CompressUtility::Decompress(Read("twice.gz")), twice);
}

TEST_F(ToolCrossCheck, Md5EqualsMd5sum) {
    for (size_t size : kSizes) {
        SCOPED_TRACE(size);
        Bytes data = Noise(size, 21);
        std::string in = Write("data", data);
        // md5sum prints 32 hex digits and then the file name, so only the first 32 characters are
        // compared.
        std::string out = Output("md5sum " + ShellQuote(in));
        EXPECT_EQ(vela::IntegrityUtility::CalcMD5(data), out.substr(0, 32));
    }
}

TEST_F(ToolCrossCheck, Crc32EqualsPythonZlib) {
    // One Python run over all files: its start-up dominates otherwise.
    std::vector<Bytes> inputs;
    std::string args;
    // 8 seeds times 8 sizes give 64 files. They need distinct names, data1 to data64, because all
    // must exist when the single Python run reads them.
    for (uint32_t seed = 0; seed < 8; ++seed) {
        for (size_t size : kSizes) {
            inputs.push_back(Noise(size, seed * 100 + 31));
            args += ' ';
            args += ShellQuote(Write("data" + std::to_string(inputs.size()), inputs.back()));
        }
    }
    std::string out = Output("python3 -c " +
                             ShellQuote("import sys, zlib\n"
                                        "for p in sys.argv[1:]: print(zlib.crc32(open(p, 'rb').read()))") +
                             args);
    // Built in the order of the arguments with one decimal number per line, matching what Python
    // prints, so one string comparison covers all files.
    std::string expected;
    int topBitSet = 0;
    for (const Bytes& data : inputs) {
        // Python 3 gives CRCs as unsigned numbers. The 64-bit type keeps values above 0x7FFFFFFF
        // positive, and the count below makes sure that some input reached that range.
        int64_t crc = vela::IntegrityUtility::CalcCrc32(data);
        expected += std::to_string(crc) + "\n";
        if (crc > 0x7FFFFFFF) ++topBitSet;
    }
    EXPECT_EQ(out, expected);
    EXPECT_GT(topBitSet, 0) << "no input had a CRC with the top bit set";
}

} // namespace

#pragma once
// The patch index of a version: what a server offers besides whole files.
// respack publishes it beside the manifest as "<manifest name>.patches",
// signed like the manifest ("<manifest name>.patches.sig", the same key, over
// the file's bytes as served); a server without it offers whole files only.
// The file is the index's text as one zstd frame (every update fetches it, and
// its MD5s compress to a fifth); the text, one item a line:
//
//   vela-patch-index;1;<manifest name>
//   patch;<file path>;<target md5>;<form>;<base md5>;<base md5>-<target md5>.zpatch;<size>;<crc32>
//   zstd;<file path>;<target md5>;<form>;-;<target md5>.zst;<size>;<crc32>
//
// A "patch" rebuilds the target from the file whose stored bytes have the
// base MD5; a "zstd" line names a compressed copy (ZstdDelta frames both).
// The form says what the frame's output is: "stored", the file's bytes as the
// manifest lists them, or "plain", the decrypted content of an encrypted raw
// file, to be encrypted with the build's cipher to give the stored bytes
// (patches between ciphertexts would be worth little). Size and CRC-32 are
// the patch or copy file's own; the target MD5 must be the manifest entry's,
// and the result is accepted only when its stored bytes have that MD5.
//
// Bounds, checked when read: at most kMaxBytes of text, lines of at most
// kMaxLineBytes, at most kMaxPatchesPerFile patches and one copy per file,
// the header naming the manifest it was published with. Any fault refuses the
// whole index (engine::InvalidDataException naming the line), and the player
// then takes whole files, as from a server without one.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vela {

struct PatchIndexItem {
    enum class Kind { Patch, Compressed };
    Kind kind = Kind::Patch;
    std::string filePath;
    std::string targetMd5;
    bool plain = false;     // the output is the decrypted content
    std::string baseMd5;    // patches only
    std::string fileName;   // the patch's or copy's name on the server
    int64_t size = 0;       // of that file
    int64_t crc32 = 0;      // of that file, 0..4294967295
};

class PatchIndex {
public:
    static constexpr const char* kHeader = "vela-patch-index";
    static constexpr int kFormat = 1;
    static constexpr size_t kMaxBytes = 16u << 20;
    static constexpr size_t kMaxLineBytes = 1024;
    static constexpr int kMaxPatchesPerFile = 8;

    explicit PatchIndex(std::string manifestName);

    // Throws engine::ArgumentException for an item the format cannot hold or
    // would refuse to read (the checks of Parse).
    void Add(PatchIndexItem item);
    const std::string& manifestName() const { return m_manifestName; }
    // Items by file path, then patches by base, then the copy.
    std::vector<PatchIndexItem> Items() const;
    std::vector<PatchIndexItem> ItemsFor(const std::string& filePath) const;
    std::string ToText() const;

    // Throws engine::InvalidDataException, naming the line, for text that is
    // not an index of this format for `manifestName`, or passes a bound.
    static PatchIndex Parse(const std::string& text, const std::string& manifestName);
    // The published file: the text compressed, and read back within kMaxBytes
    // (check its signature first). FromFile throws engine::InvalidDataException.
    std::vector<uint8_t> ToFile() const;
    static PatchIndex FromFile(const std::vector<uint8_t>& file, const std::string& manifestName);

    static std::string IndexName(const std::string& manifestName) { return manifestName + ".patches"; }
    static std::string PatchName(const std::string& baseMd5, const std::string& targetMd5) {
        return baseMd5 + "-" + targetMd5 + ".zpatch";
    }
    static std::string CompressedName(const std::string& targetMd5) { return targetMd5 + ".zst"; }

private:
    std::string m_manifestName;
    std::map<std::string, std::vector<PatchIndexItem>> m_byPath;
};

} // namespace vela

/*
 * Holds the patches and compressed copies published with one manifest, and converts them to and
 * from a line-based text that is stored zstd-compressed. Fault checks an item by itself and Clash
 * checks it against the others of its path; both Add and Parse run the two, so an item is in the
 * index only after passing them. ToText writes what Items lists; FromFile decompresses the file
 * and hands the text to Parse, which refuses the whole text at the first bad line.
 */
#include "framework/verupdate/PatchIndex.h"

#include "engine/core/Errors.h"
#include "framework/assets/ZstdDelta.h"
#include "framework/verupdate/VersionedRes.h"

#include <algorithm>
#include <limits>

namespace vela {

namespace {

// Upper-case digits are refused, so MD5s can be compared as plain strings and give one file name
// each.
bool IsMd5(const std::string& s) {
    return s.size() == 32 && std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Manifest paths: no separator of this format, no space or control character.
bool IsFilePath(const std::string& s) {
    if (s.empty()) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        // Without the cast, bytes from 0x80 up (UTF-8 text) would be negative where char is signed
        // and fail the test.
        auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u != 0x7F && c != ';';
    });
}

// Empty fields are kept: "a;;b" gives "a", "" and "b", and an empty line gives one empty field, so
// fields[0] exists for each line.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    size_t at = 0;
    while (true) {
        size_t end = line.find(';', at);
        fields.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) return fields;
        at = end + 1;
    }
}

// Decimal digits only, within [min, max]; none otherwise.
bool ParseNumber(const std::string& s, int64_t min, int64_t max, int64_t& out) {
    // Ten digits are enough for 4294967295, the largest limit used here, and keep stoll from
    // overflowing. Leading zeros pass: "007" is read as 7.
    if (s.empty() || s.size() > 10 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    int64_t v = std::stoll(s);
    if (v < min || v > max) return false;
    out = v;
    return true;
}

// Why the item cannot be in an index; empty when it can.
std::string Fault(const PatchIndexItem& item) {
    if (!IsFilePath(item.filePath)) return "the file path is empty or holds a space, ';' or a control character";
    if (!IsMd5(item.targetMd5)) return "the target MD5 is not 32 lower-case hexadecimal digits";
    const bool patch = item.kind == PatchIndexItem::Kind::Patch;
    if (patch && !IsMd5(item.baseMd5)) return "the base MD5 is not 32 lower-case hexadecimal digits";
    if (patch && item.baseMd5 == item.targetMd5) return "a patch from a file to itself";
    if (!patch && !item.baseMd5.empty()) return "a compressed copy has no base";
    // The name must be the one built from the item's own MD5s, so an item cannot point to a file
    // of another name.
    const std::string name = patch ? PatchIndex::PatchName(item.baseMd5, item.targetMd5) : PatchIndex::CompressedName(item.targetMd5);
    if (item.fileName != name) return "the file name is not " + std::string(patch ? "<base md5>-<target md5>.zpatch" : "<target md5>.zst");
    if (item.size < 1 || item.size > std::numeric_limits<int32_t>::max()) return "the size is not 1 to 2147483647";
    if (item.crc32 < 0 || item.crc32 > 0xFFFFFFFFll) return "the CRC-32 is not 0 to 4294967295";
    return {};
}

// Why the item cannot join the others of its file; empty when it can.
std::string Clash(const std::vector<PatchIndexItem>& others, const PatchIndexItem& item) {
    int patches = 0;
    for (const auto& o : others) {
        if (o.targetMd5 != item.targetMd5 || o.plain != item.plain) return "the file's items disagree on its MD5 or form";
        // A compressed copy has an empty baseMd5, so this one test also finds a second copy.
        if (o.kind == item.kind && o.baseMd5 == item.baseMd5)
            return item.kind == PatchIndexItem::Kind::Patch ? "a second patch from the same base" : "a second compressed copy";
        if (o.kind == PatchIndexItem::Kind::Patch) ++patches;
    }
    // patches counts the ones already there: the patch that would be number kMaxPatchesPerFile + 1
    // is refused.
    if (item.kind == PatchIndexItem::Kind::Patch && patches >= PatchIndex::kMaxPatchesPerFile)
        return "more than " + std::to_string(PatchIndex::kMaxPatchesPerFile) + " patches for one file";
    return {};
}

} // namespace

PatchIndex::PatchIndex(std::string manifestName) : m_manifestName(std::move(manifestName)) {
    // A ';' in the name would split the header line that ToText writes into more than the three
    // fields Parse expects.
    if (!VersionedRes::IsPlainFileName(m_manifestName) || m_manifestName.find(';') != std::string::npos)
        throw engine::ArgumentException("a patch index names its manifest by a plain file name");
}

void PatchIndex::Add(PatchIndexItem item) {
    std::string fault = Fault(item);
    // operator[] creates the path's list before the item is accepted; when the item is refused, a
    // list that is still empty is erased again, so the refused item leaves no trace in the index.
    auto& items = m_byPath[item.filePath];
    if (fault.empty()) fault = Clash(items, item);
    if (!fault.empty()) {
        if (items.empty()) m_byPath.erase(item.filePath);
        throw engine::ArgumentException("patch index: " + fault);
    }
    items.push_back(std::move(item));
    // Patches come first, ordered by base MD5, then the compressed copy, so the order within a
    // path does not depend on the order of the Add calls.
    std::sort(items.begin(), items.end(), [](const PatchIndexItem& a, const PatchIndexItem& b) {
        if (a.kind != b.kind) return a.kind == PatchIndexItem::Kind::Patch;
        return a.baseMd5 < b.baseMd5;
    });
}

std::vector<PatchIndexItem> PatchIndex::Items() const {
    std::vector<PatchIndexItem> all;
    for (const auto& [path, items] : m_byPath) all.insert(all.end(), items.begin(), items.end());
    return all;
}

std::vector<PatchIndexItem> PatchIndex::ItemsFor(const std::string& filePath) const {
    auto it = m_byPath.find(filePath);
    return it == m_byPath.end() ? std::vector<PatchIndexItem>{} : it->second;
}

std::string PatchIndex::ToText() const {
    std::string text = std::string(kHeader) + ";" + std::to_string(kFormat) + ";" + m_manifestName + "\n";
    for (const auto& item : Items()) {
        const bool patch = item.kind == PatchIndexItem::Kind::Patch;
        // A line has eight fields, such as zstd;a/b.bin;<target md5>;plain;-;<target
        // md5>.zst;120;7, where '-' stands for the base that a compressed copy does not have.
        text += std::string(patch ? "patch;" : "zstd;") + item.filePath + ";" + item.targetMd5 + ";" + (item.plain ? "plain;" : "stored;") +
                (patch ? item.baseMd5 : std::string("-")) + ";" + item.fileName + ";" + std::to_string(item.size) + ";" +
                std::to_string(item.crc32) + "\n";
    }
    return text;
}

PatchIndex PatchIndex::Parse(const std::string& text, const std::string& manifestName) {
    if (text.size() > kMaxBytes)
        throw engine::InvalidDataException("patch index: larger than " + std::to_string(kMaxBytes) + " bytes");
    PatchIndex index(manifestName);
    size_t at = 0;
    int lineNumber = 0;
    bool sawHeader = false;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The last line may lack its newline. A blank line is refused, as it splits into one
        // field.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        // refuse always throws, so the code after a call to it runs only when the test before it
        // found nothing wrong.
        auto refuse = [&](const std::string& why) {
            throw engine::InvalidDataException("patch index line " + std::to_string(lineNumber) + ": " + why);
        };
        if (line.size() > kMaxLineBytes) refuse("longer than " + std::to_string(kMaxLineBytes) + " bytes");
        std::vector<std::string> fields = Split(line);
        if (!sawHeader) {
            if (fields.size() != 3 || fields[0] != kHeader) refuse("not a patch index");
            if (fields[1] != std::to_string(kFormat)) refuse("a format this player does not read");
            if (fields[2] != manifestName) refuse("published with another manifest");
            sawHeader = true;
            continue;
        }
        if (fields.size() != 8) refuse("not 8 fields");
        PatchIndexItem item;
        if (fields[0] == "patch") item.kind = PatchIndexItem::Kind::Patch;
        else if (fields[0] == "zstd") item.kind = PatchIndexItem::Kind::Compressed;
        else refuse("neither a patch nor a compressed copy");
        item.filePath = fields[1];
        item.targetMd5 = fields[2];
        if (fields[3] == "plain") item.plain = true;
        else if (fields[3] != "stored") refuse("the form is neither stored nor plain");
        if (item.kind == PatchIndexItem::Kind::Patch) item.baseMd5 = fields[4];
        else if (fields[4] != "-") refuse("a compressed copy has no base");
        item.fileName = fields[5];
        if (!ParseNumber(fields[6], 1, std::numeric_limits<int32_t>::max(), item.size)) refuse("the size is not 1 to 2147483647");
        if (!ParseNumber(fields[7], 0, 0xFFFFFFFFll, item.crc32)) refuse("the CRC-32 is not 0 to 4294967295");
        // Add makes the same checks, but its ArgumentException carries no line number; testing
        // first gives an InvalidDataException that names the line.
        std::string fault = Fault(item);
        if (fault.empty()) fault = Clash(index.ItemsFor(item.filePath), item);
        if (!fault.empty()) refuse(fault);
        index.Add(std::move(item));
    }
    if (!sawHeader) throw engine::InvalidDataException("patch index: empty");
    return index;
}

std::vector<uint8_t> PatchIndex::ToFile() const {
    const std::string text = ToText();
    return ZstdDelta::Compress(std::vector<uint8_t>(text.begin(), text.end()));
}

PatchIndex PatchIndex::FromFile(const std::vector<uint8_t>& file, const std::string& manifestName) {
    std::vector<uint8_t> text;
    try {
        // kMaxBytes is the same limit that Parse puts on the text; an unpacking error is thrown
        // again with the prefix that Parse's own errors have.
        text = ZstdDelta::Decompress(file, kMaxBytes);
    } catch (const engine::InvalidDataException& e) {
        throw engine::InvalidDataException(std::string("patch index: ") + e.what());
    }
    return Parse(std::string(text.begin(), text.end()), manifestName);
}

} // namespace vela

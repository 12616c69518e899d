// The line-based table reader with every table kind: the version manifest, the
// two work lists, and a text table of keys and values. The first input byte
// picks the kind; the rest is the file. A read either fails with a format
// error or yields a table that writes and reads back to the same file.
#include "framework/core/DictionaryTxt.h"
#include "framework/core/ListTxt.h"
#include "framework/core/TxtFields.h"
#include "framework/verupdate/CopyListTxt.h"
#include "framework/verupdate/DownloadListTxt.h"
#include "framework/verupdate/VersionedResManifestTxt.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Key and value, like the launcher's text tables.
class TextItem : public vela::DictionaryTxtItem<std::string> {
public:
    std::string key, value;
    std::string GetKey() const override { return key; }

protected:
    void OnParseLine(const std::string& line) override {
        vela::TxtFields f(line, 2);
        key = f.Text(0);
        value = f.Text(1);
    }
    std::string OnCombineLine() const override { return key + ";" + value; }
};
class TextTable : public vela::DictionaryTxt<std::string, TextItem> {};

// The whole trimmed line.
class FieldsItem : public vela::ListTxtItem {
public:
    std::string line;

protected:
    void OnParseLine(const std::string& l) override { line = l; }
    std::string OnCombineLine() const override { return line; }
};
class FieldsTable : public vela::ListTxt<FieldsItem> {};

// A scratch directory for the write-and-read-back check, removed at exit.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        char pattern[] = "/tmp/fuzz_lines_txt-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        path = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::string& WorkDir() {
    static ScratchDir dir;
    return dir.path;
}

template <class Table>
void Check(const engine::Bytes& bytes) {
    Table table;
    try {
        table.ReadFromBytes(bytes);
    } catch (const engine::FormatException&) {
        return;
    }
    const std::string first = WorkDir() + "/a/first.txt";
    const std::string second = WorkDir() + "/b/second.txt";
    try {
        table.WriteToPath(first);
    } catch (const engine::InvalidOperationException&) {
        return; // a field that would not read back (a trailing CR in a value)
    }
    Table back;
    back.ReadFromPath(first); // must not throw: we wrote it
    back.WriteToPath(second);
    if (engine::File::ReadAllText(first) != engine::File::ReadAllText(second)) {
        std::fprintf(stderr, "table did not read back as written\n");
        std::abort();
    }
}

void CheckManifest(const engine::Bytes& bytes) {
    vela::VersionedResManifestTxt manifest;
    try {
        manifest.ReadFromBytes(bytes);
    } catch (const engine::FormatException&) {
        return;
    }
    if (!manifest.GetSummary()) std::abort();
    for (const auto& res : *manifest.GetResList()) {
        if (!vela::VersionedRes::IsPlainFileName(res->versionedFileName())) std::abort();
    }
    Check<vela::VersionedResManifestTxt>(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    engine::Bytes bytes(data + 1, data + size);
    switch (data[0] % 5) {
    case 0: CheckManifest(bytes); break;
    case 1: Check<vela::DownloadListTxt>(bytes); break;
    case 2: Check<vela::CopyListTxt>(bytes); break;
    case 3: Check<TextTable>(bytes); break;
    case 4: Check<FieldsTable>(bytes); break;
    }
    return 0;
}

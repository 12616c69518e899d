#pragma once
// LinesTxt is the base of every line-based text table (manifests, work lists,
// text tables): one record per line, ";" between fields, "#" comment lines and
// blank lines skipped, every space removed. A subclass decides which item a
// line becomes and how the items are held; see ListTxt and DictionaryTxt.
//
// Reading replaces the content; a line that its item cannot parse ends the
// read with engine::FormatException naming the line (earlier items stay).
// Writing puts the items one per line, without a trailing line feed, creating
// missing directories; the file is replaced whole.
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/core/LinesTxtItem.h"
#include "framework/core/LinesTxtLine.h"
#include "framework/core/Utf8.h"

#include <concepts>
#include <cstdint>
#include <fmt/format.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vela {

template <class T>
    requires std::derived_from<T, LinesTxtItem>
class LinesTxt {
public:
    static constexpr std::string_view kSpace = " ";
    static constexpr std::string_view kUnixNewLineSign = "\n";
    static constexpr std::string_view kCommentSign = "#";
    static constexpr char kCRChar = '\r';

    virtual ~LinesTxt() = default;

    // The file is read before anything changes: a missing or unreadable file
    // throws engine::IOError and the table keeps its content.
    void ReadFromPath(const std::string& filePath) {
        engine::Bytes bytes = engine::File::ReadAllBytes(filePath);
        try {
            ReadFromBytes(bytes);
        } catch (const engine::FormatException& e) {
            throw engine::FormatException(fmt::format("{}: {}", filePath, e.what()));
        }
    }

    void ReadFromBytes(const engine::Bytes& bytes) { ReadFromContent(DecodeUtf8(bytes.data(), bytes.size())); }

    void ReadFromContent(std::string_view content) {
        OnInit();
        int32_t validLineNum = 0;
        size_t lineNumber = 0;
        size_t start = 0;
        for (;;) {
            size_t end = content.find(kUnixNewLineSign, start);
            bool last = end == std::string_view::npos;
            if (last) end = content.size();
            ++lineNumber;
            std::string trimedLine = TrimTxtLine(content.substr(start, end - start));
            if (!trimedLine.empty() && !trimedLine.starts_with(kCommentSign)) {
                ++validLineNum;
                try {
                    std::shared_ptr<T> item = OnCreateLinItem(validLineNum);
                    item->SetValidLineNum(validLineNum);
                    item->ParseLine(trimedLine);
                    OnPostReadLineItem(std::move(item));
                } catch (const engine::FormatException& e) {
                    throw engine::FormatException(
                        fmt::format("line {} (valid line {}): {}", lineNumber, validLineNum, e.what()));
                }
            }
            if (last) break;
            start = end + 1;
        }
    }

    // An empty table, ready to be filled in memory and written.
    void Init() { OnInit(); }

    // Throws engine::InvalidOperationException, before touching the file, when
    // an item is null or composes a line that would not read back as itself.
    void WriteToPath(const std::string& filePath) {
        std::string text = ComposeText(filePath);
        std::string dir = engine::Path::GetDirectoryName(filePath);
        if (!dir.empty() && !engine::Directory::Exists(dir)) engine::Directory::CreateDirectory(dir);
        engine::File::WriteAllText(filePath, text);
    }

    // The text WriteToPath writes (for writing it elsewhere, e.g. on a file
    // worker); throws as WriteToPath does, naming `filePath`.
    std::string ComposeText(const std::string& filePath) {
        m_StringBuilder.clear();
        std::vector<std::shared_ptr<T>> items = OnWriteLineItems();
        for (size_t i = 0; i < items.size(); ++i) {
            if (!items[i]) {
                m_StringBuilder.clear();
                throw engine::InvalidOperationException(fmt::format("{}: item {} is null", filePath, i + 1));
            }
            std::string line = items[i]->CombineLine();
            if (auto why = WhyTxtLineDoesNotRoundTrip(line)) {
                m_StringBuilder.clear();
                throw engine::InvalidOperationException(
                    fmt::format("{}: line {} cannot be written: {}", filePath, i + 1, *why));
            }
            if (i > 0) m_StringBuilder += kUnixNewLineSign;
            m_StringBuilder += line;
        }
        std::string text = std::move(m_StringBuilder);
        m_StringBuilder.clear();
        return text;
    }

    // A table owns its collection; a copy would share it, so there is none.
    LinesTxt(const LinesTxt&) = delete;
    LinesTxt& operator=(const LinesTxt&) = delete;

protected:
    LinesTxt() = default;

    // Starts an empty collection.
    virtual void OnInit() = 0;
    // A new, empty item for the valid line with that number.
    virtual std::shared_ptr<T> OnCreateLinItem(int32_t validLineNum) = 0;
    // Takes a parsed item into the collection; may throw engine::FormatException.
    virtual void OnPostReadLineItem(std::shared_ptr<T> item) = 0;
    // The items to write, in writing order.
    virtual std::vector<std::shared_ptr<T>> OnWriteLineItems() = 0;

private:
    std::string m_StringBuilder;
};

} // namespace vela

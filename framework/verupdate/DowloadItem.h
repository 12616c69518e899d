#pragma once
// One line of the download work list ("DownloadList.txt"): a file to fetch
// into the temporary cache, keyed by its versioned file name.
//
//   versionedFileName;size;crc32;state
//
// A state read from a file is kept as its number; only 2 counts as completed.
#include "framework/core/DictionaryTxtItem.h"
#include "framework/verupdate/DownloadState.h"

#include <cstdint>
#include <string>

namespace vela {

class DowloadItem : public DictionaryTxtItem<std::string> {
public:
    DowloadItem() = default;
    DowloadItem(std::string versionedFileName, int32_t size, int64_t crc32);

    const std::string& versionedFileName() const { return m_versionedFileName; }
    int32_t size() const { return m_size; }
    int64_t crc32() const { return m_crc32; }
    DownloadState state() const { return m_state; }
    bool completed() const { return m_state == DownloadState::Completed; }

    void MarkAsDownloading() { m_state = DownloadState::Downloading; }
    void MarkAsCompleted() { m_state = DownloadState::Completed; }

    std::string GetKey() const override { return m_versionedFileName; }

protected:
    void OnParseLine(const std::string& trimedLine) override;
    std::string OnCombineLine() const override;

private:
    std::string m_versionedFileName;
    int32_t m_size = 0;
    int64_t m_crc32 = 0;
    DownloadState m_state = DownloadState::NotStart;
};

} // namespace vela

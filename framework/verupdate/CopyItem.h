#pragma once
// One line of the copy work list ("CopyList.txt"): a file to copy from the
// temporary cache into the hot-update directory, keyed by its versioned file
// name.
//
//   versionedFileName;size;state
//
// A state read from a file is kept as its number; only 2 counts as completed.
#include "framework/core/DictionaryTxtItem.h"
#include "framework/verupdate/CopyState.h"

#include <cstdint>
#include <string>

namespace vela {

class CopyItem : public DictionaryTxtItem<std::string> {
public:
    CopyItem() = default;
    CopyItem(std::string versionedFileName, int32_t size);

    const std::string& versionedFileName() const { return m_versionedFileName; }
    int32_t size() const { return m_size; }
    CopyState state() const { return m_state; }
    bool completed() const { return m_state == CopyState::Completed; }

    void MarkAsCopying() { m_state = CopyState::Copyinging; }
    void MarkAsCompleted() { m_state = CopyState::Completed; }

    std::string GetKey() const override { return m_versionedFileName; }

protected:
    void OnParseLine(const std::string& trimedLine) override;
    std::string OnCombineLine() const override;

private:
    std::string m_versionedFileName;
    int32_t m_size = 0;
    CopyState m_state = CopyState::NotStart;
};

} // namespace vela

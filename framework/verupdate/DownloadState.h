#pragma once
// Progress of one file of the download work list.
#include <cstdint>

namespace vela {

enum class DownloadState : int32_t {
    NotStart = 0,
    Downloading = 1,
    Completed = 2,
};

} // namespace vela

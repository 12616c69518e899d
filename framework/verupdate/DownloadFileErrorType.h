#pragma once
// Why a file download failed: the fetch errors with the same values, plus
// IOError, which carries the operating system's error code of the failed write.
#include "framework/verupdate/FetchFileErrorType.h"

#include <cstdint>

namespace vela {

enum class DownloadFileErrorType : int32_t {
    None = 0, // never reported
    Cancel = 1,
    NoNetwork = 2,
    MultiTimeout = 3,
    HttpError = 4,
    MultiCrc32Error = 5,
    IOError = 6,
};

inline DownloadFileErrorType ToDownloadFileErrorType(FetchFileErrorType type) {
    return static_cast<DownloadFileErrorType>(static_cast<int32_t>(type));
}

inline const char* DownloadFileErrorTypeName(DownloadFileErrorType type) {
    if (type == DownloadFileErrorType::IOError) return "IOError";
    return FetchFileErrorTypeName(static_cast<FetchFileErrorType>(static_cast<int32_t>(type)));
}

} // namespace vela

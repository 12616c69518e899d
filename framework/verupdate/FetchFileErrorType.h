#pragma once
// Why a file fetch failed. Each failure carries a 64-bit code with it: 0, or the
// HTTP status for MultiTimeout (the last 408 or 504) and HttpError.
#include <cstdint>

namespace vela {

enum class FetchFileErrorType : int32_t {
    None = 0, // never reported
    Cancel = 1,
    NoNetwork = 2,
    MultiTimeout = 3,
    HttpError = 4,
    MultiCrc32Error = 5,
};

inline const char* FetchFileErrorTypeName(FetchFileErrorType type) {
    switch (type) {
    case FetchFileErrorType::None: return "None";
    case FetchFileErrorType::Cancel: return "Cancel";
    case FetchFileErrorType::NoNetwork: return "NoNetwork";
    case FetchFileErrorType::MultiTimeout: return "MultiTimeout";
    case FetchFileErrorType::HttpError: return "HttpError";
    case FetchFileErrorType::MultiCrc32Error: return "MultiCrc32Error";
    }
    return "Unknown";
}

} // namespace vela

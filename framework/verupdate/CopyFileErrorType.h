#pragma once
// Why a file copy failed. Its values differ from the download error types.
#include <cstdint>

namespace vela {

enum class CopyFileErrorType : int32_t {
    None = 0,            // never reported
    IOError = 1,         // with the operating system's error code
    DecompressError = 2, // reserved for the decompressing copy
    Cancel = 3,          // with 0
};

inline const char* CopyFileErrorTypeName(CopyFileErrorType type) {
    switch (type) {
    case CopyFileErrorType::None: return "None";
    case CopyFileErrorType::IOError: return "IOError";
    case CopyFileErrorType::DecompressError: return "DecompressError";
    case CopyFileErrorType::Cancel: return "Cancel";
    }
    return "Unknown";
}

} // namespace vela

#pragma once
// The phases of one version update, reported to the state displayer in this
// order: Start, FetchCurVerInfo, FetchTargetVerInfo, CheckAppUpdate, then,
// only when a resource update starts, DownloadTargetManifestTxt and the
// resource updater's DownloadFileList and CopyFileList as far as it gets, and
// Finish in every run.
#include <cstdint>

namespace vela {

enum class VerUpdatePhase : int32_t {
    Start = 0,
    FetchCurVerInfo = 1,
    FetchTargetVerInfo = 2,
    CheckAppUpdate = 3,
    DownloadTargetManifestTxt = 4,
    DownloadFileList = 5, // reported by the resource updater
    CopyFileList = 6,     // reported by the resource updater
    Finish = 7,
};

inline const char* VerUpdatePhaseName(VerUpdatePhase phase) {
    switch (phase) {
    case VerUpdatePhase::Start: return "Start";
    case VerUpdatePhase::FetchCurVerInfo: return "FetchCurVerInfo";
    case VerUpdatePhase::FetchTargetVerInfo: return "FetchTargetVerInfo";
    case VerUpdatePhase::CheckAppUpdate: return "CheckAppUpdate";
    case VerUpdatePhase::DownloadTargetManifestTxt: return "DownloadTargetManifestTxt";
    case VerUpdatePhase::DownloadFileList: return "DownloadFileList";
    case VerUpdatePhase::CopyFileList: return "CopyFileList";
    case VerUpdatePhase::Finish: return "Finish";
    }
    return "Unknown";
}

} // namespace vela

#pragma once
// What shows the progress of a version update (the launch panel): the phase,
// the versions, and the file counts and bytes of the two resource phases.
#include "framework/verupdate/VerUpdatePhase.h"

#include <cstdint>
#include <string>

namespace vela {

class IVerUpdateStateDisplayer {
public:
    virtual ~IVerUpdateStateDisplayer() = default;

    virtual void RefreshVerUpdatePhase(VerUpdatePhase phase) = 0;
    virtual void RefreshCurAppVersion(const std::string& curAppVersion) = 0;
    virtual void RefreshCurResVersion(const std::string& curResVersion) = 0;
    virtual void RefreshTargetResVersion(const std::string& targetResVersion) = 0;
    // Files to download, files done, bytes to download, bytes done.
    virtual void RefreshResUpdateDownloadFilesProgress(int32_t totalCount, int32_t completedIndex, int32_t totalSize,
                                                       int32_t completedSize) = 0;
    // The same for copying.
    virtual void RefreshResUpdateCopyFilesProgress(int32_t totalCount, int32_t completedIndex, int32_t totalSize,
                                                   int32_t completedSize) = 0;
};

} // namespace vela

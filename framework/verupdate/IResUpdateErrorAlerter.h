#pragma once
// What can show a resource-update error to the player and offer a retry. The
// update flow hands it to the manifest download and the resource updater,
// which keep it; the flow itself reports failures as values and raises no alert.
#include "engine/core/Delegate.h"
#include "framework/verupdate/CopyFileErrorType.h"
#include "framework/verupdate/DownloadFileErrorType.h"

#include <cstdint>

namespace vela {

class IResUpdateErrorAlerter {
public:
    virtual ~IResUpdateErrorAlerter() = default;

    virtual void AlertResUpdateDownloadError(DownloadFileErrorType errorType, int64_t errorCode,
                                             engine::Action<> onUserRetry) = 0;
    virtual void AlertResUpdateCopyError(CopyFileErrorType errorType, int64_t errorCode, engine::Action<> onUserRetry) = 0;
};

} // namespace vela

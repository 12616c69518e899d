#pragma once
// How a resource update could tell the player that a download or a copy
// failed and offer a retry. The update stores its alerter but raises no alert
// itself.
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
    virtual void AlertResUpdateCopyError(CopyFileErrorType errorType, int64_t errorCode,
                                         engine::Action<> onUserRetry) = 0;
};

} // namespace vela

#pragma once
// The step vocabulary: a step is started with a success and a failure
// callback, reports exactly one of them (normally later, from a frame task or
// another main-thread callback) and can be asked to abort. Failure codes are
// 32-bit; StepErrorCode::ABORT marks an abort asked for by the owner.
#include "engine/core/Delegate.h"

#include <cstdint>

namespace vela {

struct StepErrorCode {
    static constexpr int32_t OK = 0;
    static constexpr int32_t ABORT = -1;
};

using StepSuccessCallback = engine::Action<>;
using StepFailureCallback = engine::Action<int32_t>;
// (finishedCount, index of the step that finished, its error code or OK)
using StepProgressCallback = engine::Action<int32_t, int32_t, int32_t>;

class IStep {
public:
    virtual ~IStep() = default;
    virtual void Excute(const StepSuccessCallback& onSuccess, const StepFailureCallback& onFailure) = 0;
    virtual void Abort() = 0;
};

// A step made of steps: reports progress per finished step, then completion
// or abort.
class IMultiStep : public IStep {
public:
    using IStep::Excute;
    virtual void Excute(const StepSuccessCallback& onComplete, const StepFailureCallback& onAbort,
                        const StepProgressCallback& onProgress) = 0;
};

} // namespace vela

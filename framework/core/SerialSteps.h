#pragma once
// SerialSteps<T>: runs its steps one after another; the next starts when the
// previous one reports.
//
//   vela::SerialSteps<vela::IStep> boot({openPanel, checkVersion, loadCode}, true);
//   boot.Excute(onDone, onAbort, onProgress);
#include "framework/core/MultiSteper.h"

namespace vela {

template <class T>
class SerialSteps : public MultiSteper<T> {
public:
    using typename MultiSteper<T>::StepList;
    SerialSteps(StepList stepes, bool abortWhenFailure) : MultiSteper<T>(std::move(stepes), abortWhenFailure) {}

protected:
    void DoExcute() override { this->StartStep(); }
};

} // namespace vela

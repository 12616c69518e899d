#pragma once
// ParallelSteper<T>: keeps up to `limit` of its steps running at once (all of
// them when the limit is negative); each finished step starts the next. A
// limit of 0 runs the steps one at a time, so the run still ends.
//
//   vela::ParallelSteper<vela::IStep> downloads(std::move(files), false, 10);
//   downloads.Excute(onDone, onAbort, onProgress);
#include "framework/core/MultiSteper.h"

#include <algorithm>

namespace vela {

template <class T>
class ParallelSteper : public MultiSteper<T> {
public:
    using typename MultiSteper<T>::StepList;
    ParallelSteper(StepList stepes, bool abortWhenFailure, int32_t limit)
        : MultiSteper<T>(std::move(stepes), abortWhenFailure), m_Limit(limit) {}

    int32_t limit() const { return m_Limit; }

protected:
    void DoExcute() override {
        const int32_t n = this->stepCount();
        const int32_t count = m_Limit < 0 ? n : std::min(std::max(m_Limit, 1), n);
        const typename MultiSteper<T>::RunWatch watch(*this);
        for (int32_t k = 0; k < count && watch.Current(); ++k) this->StartStep();
    }

private:
    int32_t m_Limit = -1;
};

} // namespace vela

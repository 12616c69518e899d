#pragma once
// Steper<>: the base of a plain step. Excute stores the callbacks and calls
// DoExcute; Abort calls DoAbort. A subclass starts its work in DoExcute and
// later calls m_OnSuccess() or m_OnFailure(code); left alone, DoExcute
// succeeds at once and DoAbort fails with StepErrorCode::ABORT.
//
// Steper<T>: the same for a step whose success carries a T (it is not an
// IStep, so runners do not take it); the default DoExcute succeeds with T{}.
//
//   class LoadTable : public vela::Steper<> {
//       void DoExcute() override { host->StartFrameTask(Load()); }   // ends with m_OnSuccess()
//   };
#include "framework/core/IStep.h"

namespace vela {

template <class T = void>
class Steper;

template <>
class Steper<void> : public IStep {
public:
    void Excute(const StepSuccessCallback& onSuccess, const StepFailureCallback& onFailure) override {
        m_OnSuccess = onSuccess;
        m_OnFailure = onFailure;
        DoExcute();
    }
    void Abort() override { DoAbort(); }

protected:
    Steper() = default;
    virtual void DoExcute() {
        if (m_OnSuccess) m_OnSuccess();
    }
    virtual void DoAbort() {
        if (m_OnFailure) m_OnFailure(StepErrorCode::ABORT);
    }

    StepSuccessCallback m_OnSuccess;
    StepFailureCallback m_OnFailure;
};

template <class T>
class Steper {
public:
    using SuccessCallback = engine::Action<const T&>;

    virtual ~Steper() = default;

    void Excute(const SuccessCallback& onSuccess, const StepFailureCallback& onFailure) {
        m_OnSuccess = onSuccess;
        m_OnFailure = onFailure;
        DoExcute();
    }
    void Abort() { DoAbort(); }

protected:
    Steper() = default;
    virtual void DoExcute() {
        if (m_OnSuccess) m_OnSuccess(T{});
    }
    virtual void DoAbort() {
        if (m_OnFailure) m_OnFailure(StepErrorCode::ABORT);
    }

    SuccessCallback m_OnSuccess;
    StepFailureCallback m_OnFailure;
};

} // namespace vela

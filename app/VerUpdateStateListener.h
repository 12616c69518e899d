#pragma once
// VerUpdateStateListener turns the version update's start and end of a
// resource update into the two analytics events "Update_start" and
// "Update_end" (with its result), recorded through AppDotEventCtrl.
#include "framework/verupdate/IVerUpdateStateListener.h"

#include <cstdint>

namespace vela {

class VerUpdateStateListener : public IVerUpdateStateListener {
public:
    void OnResUpdateStart() override;
    // `result`: 1 success, 0 failure.
    void OnResUpdateEnd(int32_t result) override;
};

} // namespace vela

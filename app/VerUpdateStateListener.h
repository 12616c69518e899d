#pragma once
// Tells analytics when a resource update starts and how it ends, as the two
// dot events "Update_start" and "Update_end".
#include "framework/verupdate/IVerUpdateStateListener.h"

namespace vela {

class VerUpdateStateListener : public IVerUpdateStateListener {
public:
    void OnResUpdateStart() override;
    void OnResUpdateEnd(int32_t result) override;
};

} // namespace vela

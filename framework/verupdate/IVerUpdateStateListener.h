#pragma once
// What is told when a resource update starts and how it ended (analytics).
#include <cstdint>

namespace vela {

class IVerUpdateStateListener {
public:
    virtual ~IVerUpdateStateListener() = default;

    virtual void OnResUpdateStart() = 0;
    // 1: the update succeeded; 0: it failed.
    virtual void OnResUpdateEnd(int32_t result) = 0;
};

} // namespace vela

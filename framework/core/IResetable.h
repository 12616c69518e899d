#pragma once
// IResetable: an element that can restore its own initial state, for pool
// callbacks that want to reuse it as new. The pools themselves never call it.
namespace vela {

class IResetable {
public:
    virtual ~IResetable() = default;
    virtual void Reset() = 0;
};

} // namespace vela

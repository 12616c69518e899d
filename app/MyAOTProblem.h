#pragma once
// A routine that exists only so that the ahead-of-time build keeps generic
// code the game needs; calling it at run time is a mistake and raises.
namespace vela {

class MyAOTProblem {
public:
    static constexpr const char* kMessage = "This method is used for AOT code generation only.Do not call it at runtime.";

    // Always throws engine::InvalidOperationException with kMessage.
    [[noreturn]] static void UsedOnlyForAOTCodeGeneration();
};

} // namespace vela

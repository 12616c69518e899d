#pragma once
// Login-provider ids that the game passes to its login service. The shell
// itself does not read them.
namespace vela {

class SDKsInfo {
public:
    // Login through the social SDK.
    static constexpr const char* kLoginSDKId_Social = "fb";
    static constexpr const char* kLoginSDKId_Apple = "apple";
    // Guest login.
    static constexpr const char* kLoginSDKId_Visitor = "dev";
};

} // namespace vela

// The sample game's protocol (assembly "Protocol"): the messages the game
// exchanges with its own game server, as text records in the table format.
#include "game/common/GameModule.h"

#include <string>

namespace {

constexpr int64_t kProtocolVersion = 3;

VelaValue Version(const VelaValue*, int32_t) { return VelaIntValue(kProtocolVersion); }

// "login;<protocol>;<device id>;<resource version>": what the game sends first.
VelaValue MakeLogin(const VelaValue* args, int32_t) {
    const std::string deviceId = game::TextArg(args, 0, "Protocol.MakeLogin");
    const std::string resVersion = game::TextArg(args, 1, "Protocol.MakeLogin");
    if (deviceId.find(';') != std::string::npos || resVersion.find(';') != std::string::npos)
        throw engine::ArgumentException("Protocol.MakeLogin: a field must not hold ';'");
    return game::ReturnText("login;" + std::to_string(kProtocolVersion) + ";" + deviceId + ";" + resVersion);
}

const VelaOperationInfo kProtocolOperations[] = {
    {"Version", VELA_OPERATION_STATIC, 0, Version, nullptr},
    {"MakeLogin", VELA_OPERATION_STATIC, 2, MakeLogin, nullptr},
};

const VelaTypeInfo kTypes[] = {
    {"Protocol", nullptr, kProtocolOperations, sizeof(kProtocolOperations) / sizeof(kProtocolOperations[0])},
};

const VelaModuleInfo kModule = {VELA_MODULE_ABI_VERSION, "Protocol", kTypes, 1};

} // namespace

GAME_MODULE_ENTRY { return &kModule; }

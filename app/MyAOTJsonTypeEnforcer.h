#pragma once
// Makes sure, once at start-up, that the JSON library reads and writes the
// list types that game data uses (lists of 32-bit integers and of bools),
// so a build that lost those conversions fails at start and not mid-game.
namespace vela {

class MyAOTJsonTypeEnforcer {
public:
    // Round-trips both list types through JSON text; throws
    // engine::InvalidOperationException when one does not come back equal.
    static void Ensure();
};

} // namespace vela

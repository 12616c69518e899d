# The sample game's lobby connection, tested against loopback peers.
target_sources(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/game/Game/GameConnection.cpp)

# The player's own pieces are built into its executable, not a library.
target_sources(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/app/player/PlayerLog.cpp)
target_link_libraries(${exe} PRIVATE velacli)

# The sample game's panel classes, tested on their own templates.
file(GLOB sample_ui_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/game/Game/ui/*.cpp)
target_sources(${exe} PRIVATE ${sample_ui_sources})

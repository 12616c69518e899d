# The patch tests make frames the publisher never would (no content size, an oversized window) with libzstd itself.
target_link_libraries(${exe} PRIVATE PkgConfig::ZSTD)

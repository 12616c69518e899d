target_link_libraries(${exe} PRIVATE ZLIB::ZLIB)

# The respack library is tested directly as well as through the tool.
target_link_libraries(${exe} PRIVATE respacklib)

# The install test builds a small project against the installed package; it
# compiles with the sanitizers of this build, so that it can load our libraries.
set(VELA_CONSUMER_FLAGS "")
if(VELA_SANITIZE)
  set(VELA_CONSUMER_FLAGS "-fsanitize=address,undefined")
endif()
target_compile_definitions(${exe} PRIVATE VELA_CONSUMER_FLAGS="${VELA_CONSUMER_FLAGS}")

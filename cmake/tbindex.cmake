# Tablebase index speed (not run by the tests): nanoseconds per index call in
# the 64-bit and the 32-bit build.
if(NOT CORVANE_SANITIZE)
  corvane_program_pair(tbindex_speed ${CMAKE_SOURCE_DIR}/bench/tbindex_speed.cpp)
endif()

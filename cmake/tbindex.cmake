# Tablebase index speed (not run by the tests): nanoseconds per index call in
# the 64-bit and the 32-bit build.
if(NOT CORVANE_SANITIZE)
  add_executable(tbindex_speed ${CMAKE_SOURCE_DIR}/bench/tbindex_speed.cpp)
  target_link_libraries(tbindex_speed PRIVATE corvane_core)
  if(CORVANE_BUILD32)
    add_executable(tbindex_speed32 ${CMAKE_SOURCE_DIR}/bench/tbindex_speed.cpp)
    target_link_libraries(tbindex_speed32 PRIVATE corvane_core32)
  endif()
endif()

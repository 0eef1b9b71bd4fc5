# Tablebase parts: the speed program of the tablebase files (both builds).
# The test-side encoder of compressed files is shared with the unit tests.

set(TABLEBASE_ENCODER_SOURCES ${CMAKE_SOURCE_DIR}/tests/tablebase/emd_encoder.cpp)

if(NOT CORVANE_SANITIZE)
  add_executable(tablebase_speed ${CMAKE_SOURCE_DIR}/bench/tablebase_speed.cpp
                 ${TABLEBASE_ENCODER_SOURCES})
  target_link_libraries(tablebase_speed PRIVATE corvane_core)
  if(CORVANE_BUILD32)
    add_executable(tablebase_speed32 ${CMAKE_SOURCE_DIR}/bench/tablebase_speed.cpp
                   ${TABLEBASE_ENCODER_SOURCES})
    target_link_libraries(tablebase_speed32 PRIVATE corvane_core32)
  endif()
endif()

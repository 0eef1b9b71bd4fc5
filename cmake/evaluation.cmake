# The evaluation walk program, whose output both builds must print alike
# (the evaluation_same_output test), and the evaluation benchmark.
add_executable(evaluation_walk ${CMAKE_SOURCE_DIR}/tests/tools/evaluation_walk.cpp)
target_link_libraries(evaluation_walk PRIVATE corvane_core)
if(CORVANE_BUILD32)
  add_executable(evaluation_walk32 ${CMAKE_SOURCE_DIR}/tests/tools/evaluation_walk.cpp)
  target_link_libraries(evaluation_walk32 PRIVATE corvane_core32)
  add_test(NAME evaluation_same_output
           COMMAND ${CMAKE_COMMAND} -DFIRST=$<TARGET_FILE:evaluation_walk>
                   -DSECOND=$<TARGET_FILE:evaluation_walk32>
                   -DOUTPUT=${CMAKE_BINARY_DIR}/evaluation_walk_output
                   -P ${CMAKE_SOURCE_DIR}/tests/tools/compare_outputs.cmake)
endif()

if(NOT CORVANE_SANITIZE)
  add_executable(evaluation_speed ${CMAKE_SOURCE_DIR}/bench/evaluation_speed.cpp)
  target_link_libraries(evaluation_speed PRIVATE corvane_core)
  if(CORVANE_BUILD32)
    add_executable(evaluation_speed32 ${CMAKE_SOURCE_DIR}/bench/evaluation_speed.cpp)
    target_link_libraries(evaluation_speed32 PRIVATE corvane_core32)
  endif()
endif()

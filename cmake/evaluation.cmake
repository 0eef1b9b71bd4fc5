# The evaluation walk program, whose output both builds must print alike
# (the evaluation_same_output test), and the evaluation benchmark.
corvane_program_pair(evaluation_walk ${CMAKE_SOURCE_DIR}/tests/tools/evaluation_walk.cpp)
if(CORVANE_BUILD32)
  add_test(NAME evaluation_same_output
           COMMAND ${CMAKE_COMMAND} -DFIRST=$<TARGET_FILE:evaluation_walk>
                   -DSECOND=$<TARGET_FILE:evaluation_walk32>
                   -DOUTPUT=${CMAKE_BINARY_DIR}/evaluation_walk_output
                   -P ${CMAKE_SOURCE_DIR}/tests/tools/compare_outputs.cmake)
endif()

if(NOT CORVANE_SANITIZE)
  corvane_program_pair(evaluation_speed ${CMAKE_SOURCE_DIR}/bench/evaluation_speed.cpp)
endif()

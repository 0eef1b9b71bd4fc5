# Runs two programs (FIRST and SECOND) and fails unless their standard
# outputs are byte for byte the same. Used as: cmake -DFIRST=... -DSECOND=...
# -DOUTPUT=<file prefix> -P compare_outputs.cmake
foreach(which FIRST SECOND)
  execute_process(COMMAND ${${which}} OUTPUT_FILE ${OUTPUT}.${which} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${${which}} failed: ${status}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT}.FIRST ${OUTPUT}.SECOND
                RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "the outputs differ: ${OUTPUT}.FIRST ${OUTPUT}.SECOND")
endif()

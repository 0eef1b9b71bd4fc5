# Start-up timing of the material scale table, for both builds (not run by
# the tests).
if(NOT CORVANE_SANITIZE)
  corvane_program_pair(material_init_time ${CMAKE_SOURCE_DIR}/bench/material_init_time.cpp)
endif()

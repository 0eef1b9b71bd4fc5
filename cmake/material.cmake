# Start-up timing of the material scale table, for both builds (not run by
# the tests).
if(NOT CORVANE_SANITIZE)
  add_executable(material_init_time ${CMAKE_SOURCE_DIR}/bench/material_init_time.cpp)
  target_link_libraries(material_init_time PRIVATE corvane_core)
  if(CORVANE_BUILD32)
    add_executable(material_init_time32 ${CMAKE_SOURCE_DIR}/bench/material_init_time.cpp)
    target_link_libraries(material_init_time32 PRIVATE corvane_core32)
  endif()
endif()

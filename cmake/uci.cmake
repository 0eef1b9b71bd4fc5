# UCI play: tests that need the real search, the black-box stress and fuzz
# programs, and the search-speed benchmark.

# While the search or the mate search is still a placeholder (the first line
# of its source says so), the tests that need the real search are skipped.
set(CORVANE_PLACEHOLDER_SEARCH OFF)
foreach(search_source engine/search.cpp engine/matesearch.cpp)
  file(STRINGS ${CMAKE_SOURCE_DIR}/${search_source} first_line LIMIT_COUNT 1)
  if(first_line MATCHES "placeholder")
    set(CORVANE_PLACEHOLDER_SEARCH ON)
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/engine/search.cpp ${CMAKE_SOURCE_DIR}/engine/matesearch.cpp)
if(CORVANE_PLACEHOLDER_SEARCH)
  foreach(test_target unit_tests unit_tests32 blackbox_tests)
    if(TARGET ${test_target})
      target_compile_definitions(${test_target} PRIVATE CORVANE_PLACEHOLDER_SEARCH)
    endif()
  endforeach()
endif()

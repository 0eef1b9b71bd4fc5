# The layering of the sources: board/ stands on corvane.h alone, tablebase/
# on board/; neither includes the engine. A test keeps it so.
add_test(NAME layering
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                 -P ${CMAKE_SOURCE_DIR}/tests/tools/check_layering.cmake)

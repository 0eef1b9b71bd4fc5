# Fails when a layer includes a header of a layer above it: board/ includes
# nothing of engine/ or tablebase/, and tablebase/ nothing of engine/.
# Used as: cmake -DSOURCE_DIR=<source root> -P check_layering.cmake
set(forbidden_board "engine|tablebase")
set(forbidden_tablebase "engine")
set(faults "")
foreach(layer board tablebase)
  file(GLOB sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} lines
         REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](\\.\\./)*(${forbidden_${layer}})/")
    foreach(line ${lines})
      file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
      string(APPEND faults "  ${name}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes against the layering:\n${faults}")
endif()

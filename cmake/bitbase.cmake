# King-and-pawn bitbase: its generator (tools/kpgen), the committed table it
# makes (data/kp-bitbase.bin), and how every build carries that table.
#
# The generator is a 64-bit program, always optimised, whatever the build
# type. The table is not made at build time: engine/bitbase.cpp includes the
# committed file's bytes with the assembler, in every program and test build
# alike. To make the table anew after a change of the generator:
#   cmake --build build --target regenerate_bitbase
# and commit the file with the change.

set(KP_BITBASE_FILE ${CMAKE_SOURCE_DIR}/data/kp-bitbase.bin)

set_property(SOURCE ${CMAKE_SOURCE_DIR}/engine/bitbase.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS CORVANE_BITBASE_FILE="${KP_BITBASE_FILE}")
set_property(SOURCE ${CMAKE_SOURCE_DIR}/engine/bitbase.cpp APPEND PROPERTY
             OBJECT_DEPENDS ${KP_BITBASE_FILE})

# The unit tests compare the linked table with the file.
foreach(test_target unit_tests unit_tests32)
  if(TARGET ${test_target})
    target_compile_definitions(${test_target} PRIVATE
        CORVANE_BITBASE_FILE="${KP_BITBASE_FILE}")
  endif()
endforeach()

add_executable(kpgen ${CMAKE_SOURCE_DIR}/tools/kpgen/board.cpp
                     ${CMAKE_SOURCE_DIR}/tools/kpgen/kpgen.cpp)
target_include_directories(kpgen PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(kpgen PRIVATE ${COMMON_OPTIONS} -O2)

add_custom_target(regenerate_bitbase
    COMMAND kpgen --verify --output ${KP_BITBASE_FILE}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Solving the king-and-pawn classes and writing data/kp-bitbase.bin"
    VERBATIM)

# Solves and verifies every class again and compares the table with the
# committed file (about a minute; not in the sanitizer builds).
if(NOT CORVANE_SANITIZE)
  add_test(NAME bitbase_generator
           COMMAND kpgen --verify --compare ${KP_BITBASE_FILE})
  set_tests_properties(bitbase_generator PROPERTIES TIMEOUT 900)
endif()

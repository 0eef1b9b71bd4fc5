# Tablebase parts: the table generator of the tests (tbgen), the tables it
# makes for the tests, and the speed program of the tablebase files.
#
# tbgen solves small endgames with its own move rules and writes them as raw
# table files in the order of the engine's index functions. It is always
# optimised and built without sanitizers, whatever the build type. The tests
# find its tables in tablebase-fixtures/ of the build folder, made afresh by
# the test run's first step (tablebase_fixtures), or by the tests themselves
# when they run on their own.

set(TABLEBASE_ENCODER_SOURCES ${CMAKE_SOURCE_DIR}/tests/tablebase/emd_encoder.cpp)
# The encoder makes megabytes of fixtures: optimised in every build.
set_source_files_properties(${TABLEBASE_ENCODER_SOURCES} PROPERTIES COMPILE_OPTIONS -O2)
set(TBGEN_SOLVER_SOURCES ${CMAKE_SOURCE_DIR}/tests/tablebase/tbgen/retrograde.cpp)
set(TABLEBASE_FIXTURES ${CMAKE_BINARY_DIR}/tablebase-fixtures)
set(TABLEBASE_FIXTURE_TABLES "kqk krk kpk knk kbk kbnk kqkr")

# The generator's sources are not unit tests.
foreach(test_target unit_tests unit_tests32)
  if(TARGET ${test_target})
    get_target_property(test_sources ${test_target} SOURCES)
    list(FILTER test_sources EXCLUDE REGEX "/tests/tablebase/tbgen/")
    set_property(TARGET ${test_target} PROPERTY SOURCES ${test_sources})
  endif()
endforeach()

if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT CORVANE_SANITIZE)
  set(TBGEN_CORE corvane_core)
else()
  add_library(tbgen_core STATIC ${CORE_SOURCES})
  target_include_directories(tbgen_core PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(tbgen_core PUBLIC ${COMMON_OPTIONS} -O2)
  target_link_libraries(tbgen_core PUBLIC Threads::Threads)
  set(TBGEN_CORE tbgen_core)
endif()
add_executable(tbgen ${CMAKE_SOURCE_DIR}/tests/tablebase/tbgen/tbgen.cpp ${TBGEN_SOLVER_SOURCES})
target_compile_options(tbgen PRIVATE ${COMMON_OPTIONS} -O2)
target_link_libraries(tbgen PRIVATE ${TBGEN_CORE})

add_test(NAME tablebase_fixtures
         COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && \"$2\" \"$1\" ${TABLEBASE_FIXTURE_TABLES} && touch \"$1/complete\""
                 tablebase_fixtures ${TABLEBASE_FIXTURES} $<TARGET_FILE:tbgen>)
set_tests_properties(tablebase_fixtures PROPERTIES FIXTURES_SETUP tablebase_tables TIMEOUT 600)

foreach(test_target unit_tests unit_tests32 blackbox_tests)
  if(TARGET ${test_target})
    target_compile_definitions(${test_target} PRIVATE
        CORVANE_TB_FIXTURES="${TABLEBASE_FIXTURES}" CORVANE_TBGEN="$<TARGET_FILE:tbgen>")
    add_dependencies(${test_target} tbgen)
  endif()
endforeach()
if(TARGET blackbox_tests)
  target_sources(blackbox_tests PRIVATE ${TABLEBASE_ENCODER_SOURCES})
endif()
get_property(sharded_test_names GLOBAL PROPERTY CORVANE_SHARDED_TESTS)
foreach(test_name ${sharded_test_names} blackbox_same_output)
  if(TEST ${test_name})
    set_tests_properties(${test_name} PROPERTIES FIXTURES_REQUIRED tablebase_tables)
  endif()
endforeach()

# Speed of the tablebase files (not run by the tests): decoding, cached
# probes and generation, in both builds.
if(NOT CORVANE_SANITIZE)
  add_executable(tablebase_speed ${CMAKE_SOURCE_DIR}/bench/tablebase_speed.cpp
                 ${TABLEBASE_ENCODER_SOURCES} ${TBGEN_SOLVER_SOURCES})
  target_link_libraries(tablebase_speed PRIVATE corvane_core)
  if(CORVANE_BUILD32)
    add_executable(tablebase_speed32 ${CMAKE_SOURCE_DIR}/bench/tablebase_speed.cpp
                   ${TABLEBASE_ENCODER_SOURCES} ${TBGEN_SOLVER_SOURCES})
    target_link_libraries(tablebase_speed32 PRIVATE corvane_core32)
  endif()
endif()

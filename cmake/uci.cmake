# UCI play: the black-box stress and fuzz programs, and the search-speed
# benchmark.

# The black-box tests keep games with the 64-bit core library: the referee
# checks every "bestmove" against the legal moves.
if(TARGET blackbox_tests)
  target_link_libraries(blackbox_tests PRIVATE corvane_core)
  if(CORVANE_SANITIZE)
    target_compile_definitions(blackbox_tests PRIVATE CORVANE_SANITIZER_BUILD)
  endif()
endif()

# Complete games through pipes and the fuzz test: a program of their own, so
# that CTest runs each setting as a test of its own, side by side.
#   CORVANE_STRESS_GAMES=N  games per setting and opponent (default 1)
#   CORVANE_FUZZ_LINES=N    lines of the fuzz test (default 20000)
#   CORVANE_SEQUENCES=N     random search sequences (default 300, 120 under
#                           the sanitizers)
file(GLOB STRESS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/blackbox/stress/*.cpp)
if(STRESS_SOURCES)
  add_executable(blackbox_stress ${STRESS_SOURCES} ${CMAKE_SOURCE_DIR}/tests/blackbox/blackbox.cpp
                 ${CMAKE_SOURCE_DIR}/tests/blackbox/referee.cpp)
  target_link_libraries(blackbox_stress PRIVATE corvane_core gtest)
  target_include_directories(blackbox_stress PRIVATE ${CMAKE_SOURCE_DIR})
  if(CORVANE_SANITIZE)
    target_compile_definitions(blackbox_stress PRIVATE CORVANE_SANITIZER_BUILD
                               CORVANE_SANITIZER_${CORVANE_SANITIZE})
  endif()
  set(stress_programs $<TARGET_FILE:corvane>)
  if(CORVANE_BUILD32)
    list(APPEND stress_programs $<TARGET_FILE:corvane32>)
  endif()
  # Each game runs two engines; a four-thread game keeps eight processors busy.
  if(NOT CORVANE_SANITIZE)
    foreach(setting LongControlOneThread Scramble Ponder)
      add_test(NAME stress_${setting}
               COMMAND blackbox_stress --gtest_filter=Stress.${setting} ${stress_programs})
      set_tests_properties(stress_${setting} PROPERTIES PROCESSORS 2)
    endforeach()
  endif()
  if(NOT CORVANE_SANITIZE OR CORVANE_SANITIZE STREQUAL "thread")
    add_test(NAME stress_LongControlFourThreads
             COMMAND blackbox_stress --gtest_filter=Stress.LongControlFourThreads
                     ${stress_programs})
    set_tests_properties(stress_LongControlFourThreads PROPERTIES PROCESSORS 8)
  endif()
  # Random sequences of searches with four threads, in every build.
  add_test(NAME sequences
           COMMAND blackbox_stress --gtest_filter=Sequences.* $<TARGET_FILE:corvane>)
  set_tests_properties(sequences PROPERTIES PROCESSORS 4)
  if(CORVANE_BUILD32)
    add_test(NAME sequences32
             COMMAND blackbox_stress --gtest_filter=Sequences.* $<TARGET_FILE:corvane32>)
    set_tests_properties(sequences32 PROPERTIES PROCESSORS 4)
  endif()
  if(NOT CORVANE_SANITIZE OR CORVANE_SANITIZE STREQUAL "address")
    add_test(NAME fuzz COMMAND blackbox_stress --gtest_filter=Fuzz.* $<TARGET_FILE:corvane>)
    if(CORVANE_BUILD32)
      add_test(NAME fuzz32 COMMAND blackbox_stress --gtest_filter=Fuzz.* $<TARGET_FILE:corvane32>)
    endif()
  endif()
endif()

# Search speed with 1 and 4 threads in both builds (not run by the tests).
if(NOT CORVANE_SANITIZE)
  corvane_program_pair(search_speed ${CMAKE_SOURCE_DIR}/bench/search_speed.cpp)
endif()

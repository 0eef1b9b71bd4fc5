# The search benchmark, in both builds: search_bench and search_bench32.
# Tests: the two programs print the same bytes (Release), and the sanitizer
# builds run it at depth 6.
corvane_program_pair(search_bench ${CMAKE_SOURCE_DIR}/bench/search_bench.cpp)

set(SEARCH_BENCH_TEST_DEPTH 9 CACHE STRING "Depth of the search benchmark test in the optimised build")
if(CORVANE_SANITIZE)
  add_test(NAME search_bench_sanitized COMMAND search_bench 6
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
elseif(CORVANE_BUILD32)
  add_test(NAME search_bench_same_output
           COMMAND sh -c "\"$1\" ${SEARCH_BENCH_TEST_DEPTH} > search_bench64.out && \"$2\" ${SEARCH_BENCH_TEST_DEPTH} > search_bench32.out && cmp search_bench64.out search_bench32.out"
                   search_bench $<TARGET_FILE:search_bench> $<TARGET_FILE:search_bench32>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endif()

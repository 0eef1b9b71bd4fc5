# Opening-book timing program, one per build (not run by the tests):
# book_speed and book_speed32 build the book of 2,000 generated games.
if(NOT CORVANE_SANITIZE)
  corvane_program_pair(book_speed ${CMAKE_SOURCE_DIR}/bench/book_speed.cpp)
endif()

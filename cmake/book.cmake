# Opening-book timing program, one per build (not run by the tests):
# book_speed and book_speed32 build the book of 2,000 generated games.
if(NOT CORVANE_SANITIZE)
  add_executable(book_speed ${CMAKE_SOURCE_DIR}/bench/book_speed.cpp)
  target_link_libraries(book_speed PRIVATE corvane_core)
  if(CORVANE_BUILD32)
    add_executable(book_speed32 ${CMAKE_SOURCE_DIR}/bench/book_speed.cpp)
    target_link_libraries(book_speed32 PRIVATE corvane_core32)
  endif()
endif()

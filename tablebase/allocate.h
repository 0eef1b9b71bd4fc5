// Tablebase failures that end the program: the "***" lines and the
// allocation routine of every tablebase table.
#ifndef CORVANE_TABLEBASE_ALLOCATE_H
#define CORVANE_TABLEBASE_ALLOCATE_H

#include "corvane.h"

// Prints one "***" failure line and ends the program with status 1. In a
// batch run the line goes to standard output; in UCI mode, where standard
// output carries only protocol lines, to standard error and the log file.
[[noreturn]] void exitWithTablebaseFailure(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// malloc; when memory runs out (or the size does not fit the address space)
// "*** Cannot allocate %d bytes of memory" with the size and status 1.
void* allocateOrDie(uint64_t size);

#endif

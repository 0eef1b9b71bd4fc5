// Tablebase failures that end the program.
#include "tablebase/allocate.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "board/tools.h"

void exitWithTablebaseFailure(const char* format, ...) {
    char buffer[1200];
    va_list arguments;
    va_start(arguments, format);
    char* line = formatArguments(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    if (commandLineOptions.uciMode) {
        fputs(line, stderr);
        fflush(stderr);
    }
    // Standard output in a batch run, the log file in UCI mode.
    printOrLog("%s", line);
    fflush(stdout);
    exit(1);
}

void* allocateOrDie(uint64_t size) {
    void* block = nullptr;
    if (size <= SIZE_MAX) {
        block = malloc(size > 0 ? static_cast<size_t>(size) : 1);
    }
    if (block == nullptr) {
        exitWithTablebaseFailure("*** Cannot allocate %" PRIu64 " bytes of memory\n", size);
    }
    return block;
}

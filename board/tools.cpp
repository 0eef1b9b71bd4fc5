// Tools: text utilities, growable strings, the log file and the clocks.
#include "board/tools.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Text helpers that edit or copy C strings, a growable string, logging, regular-file opening and
// clocks, with a self-test for the text part. Formatted output for growable strings and for
// logReport runs through formatArguments, which uses the caller's stack buffer and turns to the
// heap only for long text. Allocations go through checkedAllocation, which ends the process on
// failure, so callers never test for null. commandLineOptions.uciMode decides whether messages may
// reach standard output. initToolsModule empties the log and has to run before anything worth
// keeping is logged, since later writes append.
static const char* const LOG_FILE_NAME = "corvane.log";

// Indexed by piece code: even codes hold upper-case letters, odd codes lower-case ones, and 0
// marks codes without a symbol.
char pieceSymbol[16] = {'*', 0, 0, 0, 'K', 'k', 'R', 'r', 'N', 'n', 'B', 'b', 'P', 'p', 'Q', 'q'};
char promotionLetter[16] = {0, 0, 0, 0, 'K', 0, 'R', 0, 'N', 0, 'B', 0, 'P', 0, 'Q', 0};

// In UCI mode a failure of the log file is reported once on standard error,
// so the protocol channel stays clean and a lost log does not flood the GUI.
static std::atomic<bool> logFailureReported{false};

// The cast matters: isspace is undefined for negative values other than EOF, which a signed char
// above 127 would give. The terminator '\0' does not count as white space, so scans stop there.
bool isWhiteSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// A failed allocation leaves no sensible way to go on.
static void* checkedAllocation(void* block) {
    if (block == nullptr) {
        // printOrLog formats straight into its stream and never calls checkedAllocation, so this
        // report cannot recurse.
        printOrLog("### Out of memory. ###\n");
        exit(1);
    }
    return block;
}

int32_t initToolsModule() {
    // Opening with "w" truncates the log of an earlier run. A failure here is ignored; later log
    // calls report their own.
    FILE* file = fopen(LOG_FILE_NAME, "w");
    if (file != nullptr) {
        fclose(file);
    }
    return 0;
}

// ---------------------------------------------------------------- text tools

void trimText(char* text) {
    size_t length = strlen(text);
    if (length == 0) {
        return;
    }
    size_t first = 0;
    while (isWhiteSpace(text[first])) {
        first++;
    }
    if (first > 0) {
        // The ranges overlap, hence memmove; the extra byte carries the terminator. For " ", first
        // is 1 and only the terminator moves, leaving an empty string.
        memmove(text, text + first, length - first + 1);
        length -= first;
    }
    while (length > 0 && isWhiteSpace(text[length - 1])) {
        text[--length] = '\0';
    }
}

// Returns a new heap string that the caller must free. The whole text is copied when no delimiter
// occurs: "123456" cut at "6" gives "12345", at " " it stays "123456".
char* copyUpToDelimiter(const char* text, const char* delimiters) {
    size_t count = 0;
    while (text[count] != '\0' && strchr(delimiters, text[count]) == nullptr) {
        count++;
    }
    char* copy = static_cast<char*>(checkedAllocation(malloc(count + 1)));
    memcpy(copy, text, count);
    copy[count] = '\0';
    return copy;
}

// Wraps in place by overwriting one white-space character per break, so the text never grows.
// Newlines already in the text do not restart the width count.
void wrapText(char* text, uint32_t width) {
    const size_t length = strlen(text);
    size_t lineStart = 0;
    while (length - lineStart > width) {
        size_t limit = lineStart + width; // first character beyond the width
        size_t breakAt = length;          // none found yet
        // A word that ends exactly at the width still fits. With "abcd efgh" and width 4, limit is
        // 4, the space itself; with width 5 it is 'e', and the backward scan finds the space at 4.
        if (isWhiteSpace(text[limit])) {
            breakAt = limit;
        } else {
            for (size_t i = limit; i > lineStart; i--) {
                if (isWhiteSpace(text[i - 1])) {
                    breakAt = i - 1;
                    break;
                }
            }
        }
        if (breakAt == length) {
            // One word longer than the width: break after it.
            breakAt = limit;
            while (breakAt < length && !isWhiteSpace(text[breakAt])) {
                breakAt++;
            }
            if (breakAt == length) {
                // The overlong word is the last one, so there is nothing left to break.
                return;
            }
        }
        text[breakAt] = '\n';
        lineStart = breakAt + 1;
    }
}

// ---------------------------------------------------------------- dynamic strings

DynamicString* initString(DynamicString* string) {
    string->capacity = 256;
    string->start = static_cast<char*>(checkedAllocation(malloc(string->capacity)));
    string->start[0] = '\0';
    string->end = string->start;
    return string;
}

DynamicString* initStringFromRange(DynamicString* string, const char* first, const char* last) {
    // last is inclusive, hence the + 1: a range from 's' to 'c' in "strcat" copies the four
    // characters "strc" into a capacity of 5.
    size_t count = static_cast<size_t>(last - first) + 1;
    string->capacity = static_cast<uint32_t>(count + 1);
    string->start = static_cast<char*>(checkedAllocation(malloc(count + 1)));
    memcpy(string->start, first, count);
    string->start[count] = '\0';
    string->end = string->start + count;
    return string;
}

// end always points at the terminator, so appending needs no scan of the existing text. The
// appended text must not lie inside this string, because realloc may move the block.
DynamicString* appendText(DynamicString* string, const char* text) {
    size_t used = static_cast<size_t>(string->end - string->start);
    size_t length = strlen(text);
    uint64_t needed = static_cast<uint64_t>(used) + length + 1;
    if (needed > string->capacity) {
        // Doubling the need keeps repeated appends cheap: 250 characters used plus 10 new need 261
        // bytes and reserve 522. The sum is 64-bit so that a size beyond the 32-bit capacity field
        // is caught and treated as out of memory.
        uint64_t capacity = 2 * needed;
        if (capacity > UINT32_MAX || capacity > SIZE_MAX) {
            checkedAllocation(nullptr);
        }
        string->capacity = static_cast<uint32_t>(capacity);
        string->start = static_cast<char*>(
            checkedAllocation(realloc(string->start, string->capacity)));
        // realloc may have moved the block, so end is rebuilt from the saved offset.
        string->end = string->start + used;
    }
    memcpy(string->end, text, length + 1);
    string->end += length;
    return string;
}

// Returns either buffer or a heap block; the caller compares the result with buffer and frees it
// when they differ. size must be at least 1.
char* formatArguments(char* buffer, size_t size, const char* format, va_list arguments) {
    va_list copy;
    // The measuring pass consumes its argument list, so it works on a copy and leaves the original
    // for a second pass.
    va_copy(copy, arguments);
    int length = vsnprintf(buffer, size, format, copy);
    va_end(copy);
    if (length < 0) {
        buffer[0] = '\0';
        return buffer;
    }
    // vsnprintf's length excludes the terminator, so a length equal to size is already truncated
    // and takes the heap path.
    if (static_cast<size_t>(length) < size) {
        return buffer;
    }
    size_t needed = static_cast<size_t>(length) + 1;
    char* text = static_cast<char*>(checkedAllocation(malloc(needed)));
    vsnprintf(text, needed, format, arguments);
    return text;
}

DynamicString* appendFormatted(DynamicString* string, const char* format, ...) {
    char buffer[8192];
    va_list arguments;
    va_start(arguments, format);
    char* text = formatArguments(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    appendText(string, text);
    if (text != buffer) {
        free(text);
    }
    return string;
}

// ---------------------------------------------------------------- log file

// Prints a failure line of the log file ("Could not open file '%s'." and the
// like): on standard output outside UCI mode, as a line of its own so that
// the next message starts a new line; once on standard error in UCI mode.
static void reportLogFailure(const char* format) {
    if (!commandLineOptions.uciMode) {
        printf(format, LOG_FILE_NAME);
        // exchange returns the previous value, so only one thread sees false and prints, even when
        // several fail together.
        putchar('\n');
    } else if (!logFailureReported.exchange(true, std::memory_order_relaxed)) {
        fprintf(stderr, format, LOG_FILE_NAME);
        fputc('\n', stderr);
    }
}

static void closeLogFile(FILE* file) {
    if (fclose(file) != 0) {
        // Buffered output may reach the disk only at fclose, so a failed write can first show up
        // here.
        reportLogFailure("Could not close file '%s'.");
    }
}

// Writes to the log in both modes and also to standard output outside UCI mode, whereas printOrLog
// picks one of the two. The text is formatted once, then printed as plain data so that percent
// signs in it are not interpreted again.
void logReport(const char* format, ...) {
    char buffer[1024];
    FILE* file = fopen(LOG_FILE_NAME, "a");
    va_list arguments;
    va_start(arguments, format);
    char* text = formatArguments(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    if (!commandLineOptions.uciMode) {
        printf("%s", text);
    }
    if (file == nullptr) {
        reportLogFailure("Could not open file '%s'.");
    } else {
        fputs(text, file);
        closeLogFile(file);
    }
    if (text != buffer) {
        free(text);
    }
}

void printOrLog(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    if (!commandLineOptions.uciMode) {
        vprintf(format, arguments);
    } else {
        FILE* file = fopen(LOG_FILE_NAME, "a");
        if (file == nullptr) {
            reportLogFailure("Could not open file '%s'.");
        } else {
            vfprintf(file, format, arguments);
            fflush(file);
            closeLogFile(file);
        }
    }
    va_end(arguments);
}

// ---------------------------------------------------------------- files

FILE* openRegularFileForReading(const char* path) {
    struct stat status;
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) {
        return nullptr;
    }
    // The path may have changed since the test: the open does not wait (a
    // FIFO put in its place would block a plain open until a writer comes),
    // and the type is tested again on what was opened.
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        return nullptr;
    }
    int flags = fcntl(descriptor, F_GETFL);
    FILE* file = nullptr;
    // O_NONBLOCK served only the open and is removed before the stream is handed out.
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && flags != -1 &&
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0) {
        file = fdopen(descriptor, "rb");
    }
    if (file == nullptr) {
        // Without a stream nothing else owns the descriptor, so it is closed here; after a
        // successful fdopen, fclose does that.
        close(descriptor);
    }
    return file;
}

// ---------------------------------------------------------------- clocks

static int64_t clockMilliseconds(clockid_t clock) {
    timespec now;
    if (clock_gettime(clock, &now) != 0) {
        return 0;
    }
    // Nanoseconds are truncated: 1 s and 999999999 ns give 1999. A clock that cannot be read gives
    // 0.
    return static_cast<int64_t>(now.tv_sec) * 1000 + static_cast<int64_t>(now.tv_nsec) / 1000000;
}

int64_t getTimestampMs() {
    return clockMilliseconds(CLOCK_REALTIME);
}

int64_t getProcessTimeMs() {
    // Processor time used by all threads of the process together, so it can run faster than the
    // wall clock.
    return clockMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
}

// ---------------------------------------------------------------- self-test

static bool wrapsTo(const char* text, uint32_t width, const char* expected) {
    char buffer[1024];
    // wrapText edits in place, so the literal is first copied into writable memory.
    snprintf(buffer, sizeof(buffer), "%s", text);
    wrapText(buffer, width);
    return strcmp(buffer, expected) == 0;
}

static bool trimsTo(const char* text, const char* expected) {
    char buffer[1024];
    snprintf(buffer, sizeof(buffer), "%s", text);
    trimText(buffer);
    return strcmp(buffer, expected) == 0;
}

static bool cutsTo(const char* text, const char* delimiters, const char* expected) {
    char* copy = copyUpToDelimiter(text, delimiters);
    bool same = strcmp(copy, expected) == 0;
    free(copy);
    return same;
}

// Returns 0 when every check holds, else 1. After a failure the && skips later checks, while the
// frees between them still run.
int32_t testToolsModule() {
    bool passed = true;

    DynamicString string;
    initString(&string);
    appendFormatted(&string, "test");
    appendFormatted(&string, " %d", 123);
    passed = passed && strcmp(string.start, "test 123") == 0;
    free(string.start);
    const char* word = "strcat";
    initStringFromRange(&string, word, strchr(word, 'c'));
    passed = passed && strcmp(string.start, "strc") == 0;
    free(string.start);

    passed = passed && wrapsTo("abcd efgh", 3, "abcd\nefgh");
    passed = passed && wrapsTo("abcd efgh", 4, "abcd\nefgh");
    passed = passed && wrapsTo("abcd efgh", 5, "abcd\nefgh");
    passed = passed && wrapsTo("abcdefgh", 3, "abcdefgh");

    passed = passed && trimsTo("   abcd efgh\n  ", "abcd efgh");
    passed = passed && trimsTo(" ", "");

    passed = passed && cutsTo("123456", "6", "12345");
    passed = passed && cutsTo("123456", " ", "123456");

    return passed ? 0 : 1;
}

// Tools: text utilities, growable strings, the log file and the clocks.
#ifndef CORVANE_BOARD_TOOLS_H
#define CORVANE_BOARD_TOOLS_H

#include "corvane.h"

#include <cstdarg>
#include <cstdio>

// A growable, NUL-terminated heap text. The owner frees `start` with free().
// Invariant: end - start + 1 <= capacity.
struct DynamicString {
    char* start;
    char* end;         // the terminating NUL
    uint32_t capacity; // buffer size in bytes
};

// Diagram symbol per piece code: '*' empty, upper case White, lower case Black.
extern char pieceSymbol[16];
// Upper-case letter of a white piece code (the promotion field of a move).
extern char promotionLetter[16];

// Empties "corvane.log". Returns 0.
int32_t initToolsModule();

// The standard white-space class (blank, tab, newline, vertical tab, form
// feed, carriage return); safe for any char value.
bool isWhiteSpace(char c);
// Removes leading and trailing white space in place.
void trimText(char* text);
// New heap copy (malloc) of the text up to the first character of the
// delimiter set; the caller frees it.
char* copyUpToDelimiter(const char* text, const char* delimiters);
// Replaces white space by line breaks so that lines fit the width where the
// words allow it; no character is inserted or removed.
void wrapText(char* text, uint32_t width);

DynamicString* initString(DynamicString* string);
// Copy of the characters first..last inclusive.
DynamicString* initStringFromRange(DynamicString* string, const char* first, const char* last);
DynamicString* appendText(DynamicString* string, const char* text);
DynamicString* appendFormatted(DynamicString* string, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Formats into buffer (size bytes) and returns it; when the text needs more
// room, returns a heap text of the right size instead, which the caller
// frees (result != buffer).
char* formatArguments(char* buffer, size_t size, const char* format, va_list arguments);

// Appends the message to the log file; outside UCI mode also prints it.
void logReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints the message outside UCI mode; in UCI mode appends it to the log file.
void printOrLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens the file at the path for reading in binary mode; NULL when the path
// names no regular file (a directory, a FIFO, a device) or the file cannot
// be opened. Never waits: a FIFO is refused without being opened.
FILE* openRegularFileForReading(const char* path);

// Wall-clock time in milliseconds.
int64_t getTimestampMs();
// Processor time of the process in milliseconds.
int64_t getProcessTimeMs();

// Module self-test; returns 0 when every check holds.
int32_t testToolsModule();

#endif

// Xboard module: the UCI driver: command loop, options and protocol output.
#ifndef CORVANE_ENGINE_UCI_H
#define CORVANE_ENGINE_UCI_H

#include "corvane.h"

#include <cstdarg>

// One line read from the GUI holds at most UCI_LINE_SIZE - 1 characters.
constexpr int32_t UCI_LINE_SIZE = 8192;
// Buffers of the "setoption" name and value (255 characters each).
constexpr int32_t OPTION_TEXT_SIZE = 256;
// Buffer of one parameter token (263 characters).
constexpr int32_t TOKEN_SIZE = 264;

// The driver's status. The three flags describe the search started by the
// last "go":
//   idle, best move reported                 searching 0, pondering 0, bestMoveSent 1
//   searching                                searching 1, pondering 0, bestMoveSent 0
//   pondering                                searching 1, pondering 1, bestMoveSent 0
//   ponder search ended, best move held back searching 0, pondering 0, bestMoveSent 0
struct EngineStatus {
    uint8_t searching;
    uint8_t pondering;
    uint8_t bestMoveSent;
};

extern EngineStatus engineStatus;

// Settings stored by "setoption" for the modules that act on them.
extern int32_t optionNumberOfThreads;              // 1..4
extern int32_t optionNalimovCacheMb;               // 1..64
extern char optionNalimovPath[OPTION_TEXT_SIZE];   // directory list, one token

// Sets the driver's initial status. Returns 0.
int32_t initXboardModule();

// Reads and handles commands until "quit" or the end of standard input.
void runUciLoop();
// Handles one trimmed command line (the output mutex held). Returns false
// after "quit".
bool handleUciCommand(const char* line);

// The mutex that serialises everything written on the protocol channel.
void lockOutput();
void unlockOutput();

// Writes one protocol line (a line break is added) and flushes. Callers hold
// the output mutex.
void sendToGui(const char* format, ...) __attribute__((format(printf, 1, 2)));
void sendSpinOption(const char* name, int32_t defaultValue, int32_t min, int32_t max);

// value * (100 + percent) / 100, truncated toward zero.
int32_t scaleByPercent(int32_t value, int32_t percent);
// The first whole-word occurrence of word in text (case-sensitive), or null.
const char* findToken(const char* text, const char* word);
// Skips white space and copies the following word into out (outSize bytes;
// a longer word is cut). Returns the position just after the whole word.
const char* getNextToken(const char* text, char* out, int32_t outSize);
// The number in the word after keyword (0 when it is no number), or
// defaultValue when keyword is missing. Parsed in 64 bits.
int64_t getIntegerAfterToken(const char* text, const char* keyword, int64_t defaultValue);
// The number in text clamped to min..max; a 0 (or no number) gives
// defaultValue when min > 0.
int32_t parseBoundedInt(const char* text, int32_t min, int32_t defaultValue, int32_t max);
// parseBoundedInt over defaultValue -10 % .. +10 %.
int32_t parseValueOption(const char* text, int32_t defaultValue);
// Splits "setoption name N value V": name and value are OPTION_TEXT_SIZE
// buffers, both empty unless "name" and "value" are found in that order.
void parseSetoptionNameValue(const char* line, char* name, char* value);

#endif

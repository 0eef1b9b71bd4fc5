// Xboard module: the UCI driver: command loop, options and protocol output.
#ifndef CORVANE_ENGINE_UCI_H
#define CORVANE_ENGINE_UCI_H

#include "corvane.h"
#include "board/pgn.h"
#include "engine/coordination.h"

#include <cstdarg>

// One line read from the GUI holds at most UCI_LINE_SIZE - 1 characters.
constexpr int32_t UCI_LINE_SIZE = 8192;
// Buffers of the "setoption" name and value (255 characters each).
constexpr int32_t OPTION_TEXT_SIZE = 256;
// Buffer of one parameter token (263 characters).
constexpr int32_t TOKEN_SIZE = 264;

// The clock data of one colour, from "go". Milliseconds and move counts are
// 64-bit, so that any clock the GUI sends is computed alike in both builds.
struct TimeControl {
    int64_t movesToGo;   // full move number at which the control ends; 0: none
    int64_t increment;   // per move ("winc"/"binc"), or the fixed time of "movetime"
    int64_t movesPlayed; // full moves played before the position of "go"
    int64_t timeLeft;    // the colour's clock; -1 with "movetime"
};

// timeMode: a time target and hard limit, or no time limit.
constexpr int32_t TIME_MODE_TIMED = 4;
constexpr int32_t TIME_MODE_UNLIMITED = 2;

// The driver's status. The three flags describe the search started by the
// last "go":
//   idle, best move reported                 searching 0, pondering 0, bestMoveSent 1
//   searching                                searching 1, pondering 0, bestMoveSent 0
//   pondering                                searching 1, pondering 1, bestMoveSent 0
//   search ended, best move held back        searching 0, pondering 0, bestMoveSent 0
// A ponder search and a "go infinite" search that end by themselves hold
// their best move back until "stop" (or "ponderhit"), or until "go" or an
// option that a search uses replaces them, which print it first; analysing
// marks the latter kind. All fields are read and written under the output
// mutex.
struct EngineStatus {
    TimeControl timeControl[2];
    int32_t timeMode;
    int32_t engineColour;
    uint8_t searching;
    uint8_t pondering;
    uint8_t bestMoveSent;
    uint8_t analysing;
    int32_t depthLimit;  // "go depth N": the last iteration, 1..64; 0: none
    uint64_t nodeLimit;  // "go nodes N": nodes of all threads, at least 1; 0: none
    Move ponderMove;
};

extern EngineStatus engineStatus;

// The game of the last "position", the driver's context that every search
// thread copies, and the driver's search task.
extern GameRecord uciGameRecord;
extern SearchContext uciSearchContext;
extern SearchTask uciSearchTask;
// Moves of the last "position" that carried "moves"; 1000 at start.
extern int32_t previousMoveCount;

// Settings stored by "setoption" for the tablebase options.
extern int32_t optionNalimovCacheMb;               // 1..64
extern char optionNalimovPath[OPTION_TEXT_SIZE];   // directory list, one token

// Clock values from "go" are kept within 0..MAX_CLOCK_MS (35,000 years), so
// that every product of the time allocation fits in 64 bits.
constexpr int64_t MAX_CLOCK_MS = INT64_C(1) << 50;
// "go mate N" searches for mates in 1..MAX_GO_MATE_MOVES moves: what the
// ply records of a search hold.
constexpr int32_t MAX_GO_MATE_MOVES = 32;

// Sets the driver's initial status. Returns 0.
int32_t initXboardModule();

// Reads and handles commands until "quit" or the end of standard input;
// returns with the output mutex held, so that no search thread prints while
// the program ends.
void runUciLoop();
// Handles one trimmed command line (the output mutex held). Returns false
// after "quit".
bool handleUciCommand(const char* line);

// "position": the game from the FEN text between "fen" and "moves" (or the
// start position) and the moves after "moves", up to the first one that is
// malformed or illegal. A FEN text that does not give a valid position, one
// longer than the game's FEN tag, or "moves" before "fen" refuses the whole
// line: the game stays as it was and one "###" line goes to the log.
void handlePosition(const char* line);
// "go": stops and waits for a running search (which prints its best move),
// or prints the best move that a finished search holds back; then sets up
// the driver's context from the game, reads the kind of search, its limits
// and the clocks, allocates the time and starts the search threads.
void handleGo(const char* line);
// The move of a coordinate token ("e2e4", "e7e8q", either letter case), or
// NO_MOVE when the token does not read as one. Legality is not tested.
Move parseCoordinateMove(const char* token);
// Reads the kind of search, the depth and node limits and the clock data of
// a "go" line into engineStatus and uciSearchTask; moveNumber is that of
// the position to search.
void readGoParameters(const char* line, int32_t moveNumber);
// Writes timeTarget and timeLimit of the context from engineStatus: the
// clock of engineColour, 95 % of each formula, at least 1 ms; both 0
// without time limit.
void allocateSearchTime(SearchContext* context);
int64_t calculateTimeTarget(const TimeControl* control);
int64_t calculateTimeLimit(const TimeControl* control);

// The mutex that serialises everything written on the protocol channel.
void lockOutput();
void unlockOutput();

// Writes one protocol line (a line break is added) and flushes. Callers hold
// the output mutex.
void sendToGui(const char* format, ...) __attribute__((format(printf, 1, 2)));
void sendToGuiArguments(const char* format, va_list arguments);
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
// True, with the number in *value, when keyword is followed by a word that
// starts with a number (64 bits, saturated); false without keyword or number.
bool readNumberAfterToken(const char* text, const char* keyword, int64_t* value);
// The number in text clamped to min..max; a 0 (or no number) gives
// defaultValue when min > 0.
int32_t parseBoundedInt(const char* text, int32_t min, int32_t defaultValue, int32_t max);
// parseBoundedInt over defaultValue -10 % .. +10 %.
int32_t parseValueOption(const char* text, int32_t defaultValue);
// Splits "setoption name N value V": name and value are OPTION_TEXT_SIZE
// buffers, both empty unless "name" and "value" are found in that order.
void parseSetoptionNameValue(const char* line, char* name, char* value);

#endif

// Xboard module: the search reporter. It turns the events of a running
// search into UCI "info" lines and the final "bestmove" line. It is the
// callback of the driver's search context, so it runs on the thread of slot
// 0; it takes the output mutex for each event.
#ifndef CORVANE_ENGINE_REPORTER_H
#define CORVANE_ENGINE_REPORTER_H

#include "corvane.h"

// A principal variation is shown with at most this many moves.
constexpr int32_t MAX_REPORTED_PV_MOVES = 8;
// Buffers of pvToText and scoreToText.
constexpr int32_t PV_TEXT_SIZE = 256;
constexpr int32_t UCI_SCORE_TEXT_SIZE = 24;
// No current-move line before this many milliseconds of a search, and no
// principal-variation line from the statistics event before the other.
constexpr double CURRENT_MOVE_DELAY_MS = 500.0;
constexpr double INFO_LINE_DELAY_MS = 250.0;
// "hashfull" is shown in per mille, at most the whole table.
constexpr double MAX_HASH_FULL = 1000.0;

// The SearchEventCallback of the driver: EVENT_SEARCH_FINISHED reports the
// best move (or holds it back while pondering or analysing), EVENT_NEW_PV
// prints the principal-variation line, EVENT_CURRENT_MOVE the current root
// move after 500 ms, EVENT_STATISTICS the statistics line.
void reportSearchEvent(int32_t event, SearchContext* context);
// The final principal-variation line and the "bestmove" line, with a ponder
// move when the variation's second move is legal after the best move. A
// best move that is not legal in the root position (none was scored) gives
// the first legal root move, which then stands alone as the line shown. A
// root without legal moves gives "bestmove 0000" after a line with "score
// mate 0" when the side to move is mated, "score cp 0" when it is
// stalemated. The caller holds the output mutex.
void reportBestMove(SearchContext* context);
// The principal-variation line once 250 ms have passed, or at once when forced.
void reportSearchInfo(SearchContext* context, bool force);
// The first moves of the context's principal variation in coordinate text,
// separated by blanks; stops at NO_MOVE. Writes PV_TEXT_SIZE bytes at most.
char* pvToText(const SearchContext* context, char* buffer);
// "cp N", or "mate N" / "mate -N" in moves beyond the mate threshold.
char* scoreToText(int32_t score, char* buffer);
// Writes one protocol line and flushes, as sendToGui does.
void printLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif

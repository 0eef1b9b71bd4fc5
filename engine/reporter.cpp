// Xboard module: the search reporter.
#include "engine/reporter.h"

#include "board/io.h"
#include "board/movegeneration.h"
#include "board/position.h"
#include "engine/coordination.h"
#include "engine/nodesearch.h"
#include "engine/uci.h"

#include <atomic>
#include <cstdio>

namespace {

// Milliseconds between two stored times. No clock is read here, so the result is only as fresh as
// the last update of currentTime.
double getElapsedMs(const SearchContext* context) {
    return static_cast<double>(context->currentTime - context->startTime);
}

// A relaxed load gives a whole value but no ordering against other data, which is enough for a
// figure that is only displayed.
uint64_t loadNodeCount(SearchContext* context) {
    return loadRelaxed(context->nodeCount);
}

// "info depth ... pv ...": the fields of the line with the score text given,
// the moves last.
void printVariationLine(SearchContext* context, const char* score) {
    char pv[PV_TEXT_SIZE];
    pvToText(context, pv);
    printLine("info depth %d seldepth %d time %.0f nodes %" PRIu64 " score %s tbhits %" PRIu64
              "%s%s",
              context->iterationDepth, context->selDepth, getElapsedMs(context),
              loadNodeCount(context), score, context->tbHits, pv[0] != '\0' ? " pv " : "", pv);
    // Counts variation lines only. The statistics event reads it to see whether the GUI has been
    // shown a line yet.
    context->infoLineCount++;
}

void printPrincipalVariationLine(SearchContext* context) {
    char score[UCI_SCORE_TEXT_SIZE];
    printVariationLine(context, scoreToText(context->pvValue, score));
}

void printCurrentMoveLine(const SearchContext* context) {
    if (getElapsedMs(context) < CURRENT_MOVE_DELAY_MS) {
        return;
    }
    char move[MOVE_TEXT_SIZE];
    printLine("info depth %d seldepth %d currmove %s currmovenumber %d", context->iterationDepth,
              context->selDepth, moveToText(context->currentMove, move),
              context->currentMoveNumber);
}

// The node total comes from getTotalNodeCount, while tbhits is this context's own counter.
// Hashfull is in permille: 250 used entries of 1000 give 250, and an empty table gives 0.
void printStatisticsLine(const SearchContext* context) {
    double elapsed = getElapsedMs(context);
    uint64_t nodes = getTotalNodeCount();
    double seconds = elapsed / 1000.0;
    HashTable* table = context->hashTable;
    uint64_t used = loadRelaxed(table->usedCount);
    double fill = table->entryCount > 0
                      ? static_cast<double>(used) * 1000.0 / static_cast<double>(table->entryCount)
                      : 0.0;
    // Threads that claim entries at the same time can count one twice.
    if (fill > MAX_HASH_FULL) fill = MAX_HASH_FULL;
    // The divisor is held at 0.001 s or more, so a report at 0 ms does not divide by zero: 500
    // nodes then show as 500000 nps.
    printLine("info time %.0f nodes %" PRIu64 " nps %.0f hashfull %.0f tbhits %" PRIu64, elapsed,
              nodes, static_cast<double>(nodes) / (seconds > 0.001 ? seconds : 0.001), fill,
              context->tbHits);
}

// An encoding whose two squares coincide is rejected before isLegalMove is asked.
bool isLegalRootMove(const Position* root, Move move) {
    return getFromSquare(move) != getToSquare(move) && isLegalMove(root, move);
}

} // namespace

void printLine(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    sendToGuiArguments(format, arguments);
    va_end(arguments);
}

// Mate scores become full moves: MATE_VALUE - 1 gives (1 + 1) / 2 = mate 1 and MATE_VALUE - 3
// gives mate 2; on the losing side -MATE_VALUE + 4 gives mate -2. The buffer must hold
// UCI_SCORE_TEXT_SIZE characters and is returned, so the call can stand as a print argument.
char* scoreToText(int32_t score, char* buffer) {
    if (score > MATE_THRESHOLD) {
        snprintf(buffer, UCI_SCORE_TEXT_SIZE, "mate %d", (MATE_VALUE + 1 - score) / 2);
    } else if (score < -MATE_THRESHOLD) {
        snprintf(buffer, UCI_SCORE_TEXT_SIZE, "mate -%d", (score + MATE_VALUE) / 2);
    } else {
        snprintf(buffer, UCI_SCORE_TEXT_SIZE, "cp %d", score);
    }
    return buffer;
}

char* pvToText(const SearchContext* context, char* buffer) {
    int32_t length = context->pv.length;
    if (length > MAX_REPORTED_PV_MOVES) {
        length = MAX_REPORTED_PV_MOVES;
    }
    int32_t used = 0;
    // Leaves an empty string when the line has no moves; printVariationLine then omits the pv
    // keyword.
    buffer[0] = '\0';
    for (int32_t i = 0; i < length && context->pv.moves[i] != NO_MOVE; i++) {
        char move[MOVE_TEXT_SIZE];
        // snprintf returns the length it wanted to write, so PV_TEXT_SIZE must have room for
        // MAX_REPORTED_PV_MOVES moves with their spaces, or used would run past the buffer.
        used += snprintf(buffer + used, static_cast<size_t>(PV_TEXT_SIZE - used), "%s%s",
                         i > 0 ? " " : "", moveToText(context->pv.moves[i], move));
    }
    return buffer;
}

void reportSearchInfo(SearchContext* context, bool force) {
    if (force || getElapsedMs(context) >= INFO_LINE_DELAY_MS) {
        printPrincipalVariationLine(context);
    }
}

void reportBestMove(SearchContext* context) {
    // The move played and the ponder move are tested on a scratch context
    // at the root.
    SearchContext scratch = {};
    setContextPosition(&scratch, &context->startPosition);
    // The low 16 bits are the move itself; the full word also carries the value that getMoveValue
    // reads below.
    Move best = context->bestMove & 0xffffu;
    bool scored = isLegalRootMove(&context->startPosition, best);
    if (!scored) {
        // No scored best move: the first legal root move, shown alone as the
        // line; the null move of the protocol when there is none.
        StagedMoveList moves;
        generateLegalMoves(&scratch, &moves);
        if (moves.count == 0) {
            context->pv.length = 0;
            // Without a legal move the root is either stalemate, shown as cp 0, or checkmate,
            // shown as mate 0.
            printVariationLine(context, isNotInCheck(&context->startPosition) ? "cp 0" : "mate 0");
            sendToGui("bestmove 0000");
            engineStatus.ponderMove = NO_MOVE;
            engineStatus.bestMoveSent = 1;
            return;
        }
        best = moves.moves[0] & 0xffffu;
        setLineToMove(&context->pv, best);
    }
    printPrincipalVariationLine(context);
    // A fallback move has no search value, so the previous value stays as it was.
    if (scored) {
        uciSearchContext.previousMoveValue = getMoveValue(context->bestMove);
    }
    Move candidate = context->pv.length > 1 ? context->pv.moves[1] : NO_MOVE;
    // The ponder move is the opponent's reply, so its legality can only be tested once the best
    // move has been made on the scratch position.
    makeMove(&scratch, best);
    char bestText[MOVE_TEXT_SIZE];
    char ponderText[MOVE_TEXT_SIZE];
    if (candidate != NO_MOVE && isLegalMove(&scratch.position, candidate)) {
        engineStatus.ponderMove = candidate;
        sendToGui("bestmove %s ponder %s", moveToText(best, bestText),
                  moveToText(candidate, ponderText));
    } else {
        engineStatus.ponderMove = NO_MOVE;
        sendToGui("bestmove %s", moveToText(best, bestText));
    }
    engineStatus.bestMoveSent = 1;
}

void reportSearchEvent(int32_t event, SearchContext* context) {
    // Held for the whole event, so the info lines and bestmove of one report go out under a single
    // lock. Each case must leave through break to reach the unlock.
    lockOutput();
    switch (event) {
    case EVENT_SEARCH_FINISHED:
        // While pondering or analysing, the end of the search sends no bestmove. The flags are
        // read here before they are cleared below.
        if (!engineStatus.pondering && !engineStatus.analysing) {
            reportBestMove(context);
        }
        engineStatus.searching = 0;
        engineStatus.pondering = 0;
        break;
    case EVENT_NEW_PV:
        printPrincipalVariationLine(context);
        break;
    case EVENT_CURRENT_MOVE:
        printCurrentMoveLine(context);
        break;
    case EVENT_STATISTICS:
        printStatisticsLine(context);
        printCurrentMoveLine(context);
        // Shows a first variation line once INFO_LINE_DELAY_MS has passed; printing it raises the
        // count, so later statistics events do not repeat it.
        if (context->infoLineCount == 0) {
            reportSearchInfo(context, false);
        }
        break;
    default:
        break;
    }
    unlockOutput();
}

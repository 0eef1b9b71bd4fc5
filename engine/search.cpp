// Search: the search driver (iterative deepening with aspiration windows,
// root move ordering, time rules and stop tests), the clock poll, the
// ageing of the history counters and the late-move reduction tables.
#include "engine/search.h"

#include <atomic>
#include <cmath>

#include "board/movegeneration.h"
#include "board/position.h"
#include "board/tools.h"
#include "engine/coordination.h"
#include "engine/evaluation.h"
#include "engine/hash.h"
#include "engine/kingsafety.h"
#include "engine/nodesearch.h"
#include "engine/pawnstructure.h"

// Runs one search from root move generation to the final event. searchBestMove deepens one
// iteration at a time: startIteration resets the root list's values, searchRootMoves makes,
// searches and unmakes the moves, and the sorted list feeds the next iteration. A new best move
// passes through registerRootBestMove, which stores move, score and line in the context before the
// callback hears of them. Time ends a search in two ways: the driver compares a soft target
// between iterations, while pollSearchClock tests the hard limits during one and sets the
// context's state, after which unfinished scores are dropped.
uint8_t newGameFlag;
// Every search thread's clock poll increments it: a line of its own, apart
// from the reduction tables that the threads read at every node.
alignas(CACHE_LINE_SIZE) int32_t clockPollCount;

// Both tables are written by initReductionTables and read without a lock, so they must be filled
// before a search thread starts. Readers clamp both indices to 63.
alignas(CACHE_LINE_SIZE) int32_t pvReductionTable[64][64];
int32_t nonPvReductionTable[64][64];

namespace {

// Distance from the centre to each bound: a centre of 35 gives the window 15 to 55.
constexpr int32_t ASPIRATION_WINDOW = 20;
// Added to both distances on each of the first four fails, so 20 grows to 30, 40, 50 and 60.
constexpr int32_t ASPIRATION_WIDENING = 10;
constexpr int32_t ASPIRATION_FAILS = 5;
// Shared by the unstable flag, the fall rule and the unsettled rule; changing it moves all three.
constexpr int32_t SCORE_FALL_MARGIN = 50;
constexpr int32_t EASY_MOVE_MARGIN = 150;
// Test-suite solutions: a mate-like score ends the search at once; two
// solved iterations end it with a positive score or after 3 seconds.
constexpr int32_t SOLUTION_DECISIVE_SCORE = 20000;
constexpr int32_t SOLUTION_GOOD_SCORE = 25;
constexpr int64_t SOLUTION_TIME_MS = 3000;

// The result is in half plies and is either 0 or at least 2, a whole ply. With depth 8 and 8
// moves, the logarithms multiply to about 4.32: divisor 3 gives r = 1.94 and a reduction of 3,
// divisor 6 gives r = 1.22 and a reduction of 2. Both arguments must be at least 1.
int32_t getReduction(int32_t depth, int32_t moves, double divisor) {
    double r = std::log((double)depth) * std::log((double)moves) / divisor + 0.5;
    return r < 1.0 ? 0 : (int32_t)std::floor(2.0 * r);
}

// Tries (table 1) and successes (table 2) start at 1, not 0, so an untested move has a ratio of
// 100 percent and late-move pruning spares it. The pruning test also relies on tries never being
// 0.
void clearHistoryForSearch(SearchContext* context) {
    for (int32_t i = 0; i < HISTORY_TABLE_SIZE; i++) {
        context->historyTables[0][i] = 0;
        context->historyTables[1][i] = 1;
        context->historyTables[2][i] = 1;
    }
}

// Searches one root move, already made, as the iteration's order asks:
// every move of iteration 1 with the full window, the first move of a later
// iteration with the aspiration window, the others with a null window
// first.
int32_t searchRootMove(SearchContext* context, Move* entry, PrincipalVariation* line,
                       int32_t depth, int32_t best, int32_t floor) {
    int32_t d = context->iterationDepth;
    int32_t v;
    if (d == 1) {
        // In iteration 1 floor stays at -MATE_VALUE, so each move gets a score of its own. The
        // first sort and the easy-move test need these comparable values.
        v = -searchNode(context, -MATE_VALUE, -floor, 1, depth - 2, 1, 0, line, NO_MOVE);
    } else if (best == -MATE_VALUE) {
        // This branch also serves later moves as long as no earlier one has scored above
        // -MATE_VALUE.
        v = searchRootMoveWithAspiration(context, line, entry, floor, depth,
                                         context->previousIterationValue);
    } else {
        // The window floor to floor + 1 only asks whether the move beats the best so far, which is
        // cheaper than finding its score.
        v = -searchNode(context, -floor - 1, -floor, 1, depth - 2, 0, 0, line, NO_MOVE);
        if (v > floor) {
            // The flag goes up before the repeated searches, since the best move may be about to
            // change. searchRootMoves sets it afresh once the move is done.
            storeRelaxed(context->unstable, (uint8_t)1);
            // The same question is asked again as a principal-variation node; the wider window is
            // opened only when this search agrees, and is then centred on its result.
            v = -searchNode(context, -floor - 1, -floor, 1, depth - 2, 1, 0, line, NO_MOVE);
            if (v > floor) v = searchRootMoveWithAspiration(context, line, entry, floor, depth, v);
        }
        return v;
    }
    if (v < context->previousIterationValue - SCORE_FALL_MARGIN) {
        storeRelaxed(context->unstable, (uint8_t)1);
    }
    return v;
}

// One iteration's move loop over the root list. Returns the iteration's
// best score.
int32_t searchRootMoves(SearchContext* context, StagedMoveList* root) {
    Position* position = &context->position;
    int32_t d = context->iterationDepth;
    int32_t best = -MATE_VALUE;
    int32_t floor = -MATE_VALUE;
    context->currentMoveNumber = 1;
    for (int32_t i = 0; i < root->count; i++) {
        Move* entry = &root->moves[i];
        PrincipalVariation line;
        line.length = 0;
        context->currentMove = *entry;
        if (position->activeColor == WHITE) {
            makeWhiteMove(context, *entry);
        } else {
            makeBlackMove(context, *entry);
        }
        sendEvent(context, EVENT_CURRENT_MOVE);
        uint8_t check = !isNotInCheck(position);
        context->plies[0].givesCheck = check;
        // A checking move is searched one ply deeper. In iteration 5 a quiet move gets 10 half
        // plies and a check 12; searchRootMove takes off 2 for the move itself.
        int32_t depth = check ? 2 * d + 2 : 2 * d;
        int32_t v = searchRootMove(context, entry, &line, depth, best, floor);
        // The move is taken back before the stop test, so leaving the loop early still restores
        // the root position.
        unmakeMove(context);
        // A stopped search leaves no score for the move in progress.
        if (context->state != 0) break;
        // After iteration 1 a move that fails to beat the best keeps its placeholder from
        // startIteration, and so sorts behind the scored moves in its old order.
        if (v > best || d == 1) setMoveValue(entry, v);
        if (v > best) {
            best = v;
            if (v > floor) {
                // Raising floor in iteration 1 would turn the scores of the remaining moves into
                // mere bounds.
                if (d > 1) floor = v;
                registerRootBestMove(context, entry, v, &line);
                if (d > 1 && v >= MATE_VALUE) break;
            }
        }
        // Judged on the best score so far, so a warning raised while one move was being searched
        // does not outlast a good result.
        storeRelaxed(context->unstable,
                     (uint8_t)(best < context->previousIterationValue - SCORE_FALL_MARGIN));
        context->currentMoveNumber++;
    }
    return best;
}

void startIteration(SearchContext* context, StagedMoveList* root, int32_t d) {
    context->bestMoveChanged = 0;
    context->iterationDepth = d;
    // Descending placeholders below every real score: the first three moves get -30001, -30002 and
    // -30003. Sorting then keeps the previous order among moves that receive no score.
    for (int32_t i = 0; i < root->count; i++) setMoveValue(&root->moves[i], -MATE_VALUE - 1 - i);
    storeRelaxed(context->unstable, (uint8_t)0);
    context->selDepth = d;
    // Marking the root's evaluation invalid first keeps the call below from reusing the one left
    // by an earlier search or iteration.
    context->plies[0].staticEvalValid = 0;
    getCachedStaticEval(context, 0);
}

void startNewGameIfFlagged(SearchContext* context) {
    if (loadRelaxed(newGameFlag) == 0) return;
    resetHashTable(context->hashTable);
    resetPawnCache(context->pawnCache);
    resetKingShelterCache(context->kingShelterCache);
    // The flag is lowered after the three resets, not before them.
    storeRelaxed(newGameFlag, (uint8_t)0);
}

// The hard time limit, or the node limit counted over all threads.
bool isSearchLimitReached(const SearchContext* context) {
    // Uses the stored currentTime, so the caller has to refresh it first, as pollSearchClock does.
    int64_t elapsed = context->currentTime - context->startTime;
    // A limit of 0 means that there is none; the same holds for nodeLimit.
    if (context->timeLimit != 0 && elapsed >= context->timeLimit) return true;
    return context->nodeLimit != 0 && getTotalNodeCount() >= context->nodeLimit;
}

// Each finished search advances the date once, also when several threads
// finish at the same time.
void advanceTableDate(HashTable* table) {
    std::atomic_ref<uint8_t> date(table->date);
    uint8_t old = date.load(std::memory_order_relaxed);
    // The date runs from 0 to 15 and then starts again at 0. A failed exchange reloads old, so the
    // next attempt counts from the other thread's value and neither advance is lost.
    while (!date.compare_exchange_weak(old, (uint8_t)((old + 1) & 15), std::memory_order_relaxed)) {
    }
}

} // namespace

// ---------------------------------------------------------------- module

void initReductionTables() {
    for (int32_t i = 0; i < 64; i++) {
        for (int32_t j = 0; j < 64; j++) {
            // The logarithm of 0 is not finite, so row 0 and column 0 are set to no reduction
            // without calling getReduction.
            bool edge = i == 0 || j == 0;
            pvReductionTable[i][j] = edge ? 0 : getReduction(i, j, 6.0);
            nonPvReductionTable[i][j] = edge ? 0 : getReduction(i, j, 3.0);
        }
    }
}

int32_t initSearchModule() {
    initReductionTables();
    return 0;
}

// ---------------------------------------------------------------- time rules

TimeRule getIterationTimeRule(const IterationTimeInputs* in) {
    // The first match wins. With score 30, reference 40 and spread 60, a move that neither fell
    // nor changed is unsettled and keeps the full target; with spread 20 it would reach the normal
    // rule.
    if (in->rootMoveCount == 1) return TIME_RULE_SINGLE_MOVE;
    if (in->score < in->fall) return TIME_RULE_FALL;
    if (in->bestMoveChanged) return TIME_RULE_CHANGED;
    if (in->score < in->reference && in->spread >= SCORE_FALL_MARGIN) return TIME_RULE_UNSETTLED;
    if (in->easyMove && in->score >= in->reference) return TIME_RULE_EASY;
    return TIME_RULE_NORMAL;
}

// For a target of 8000 ms the results are 500 for a single move, 32000 after a fall, 8000 when
// changed or unsettled, 2000 for an easy move and 4000 otherwise. The longer time after a fall is
// still bounded by the hard limit in pollSearchClock.
int64_t applyTimeRule(TimeRule rule, int64_t timeTarget) {
    switch (rule) {
    case TIME_RULE_SINGLE_MOVE: return timeTarget / 16;
    case TIME_RULE_FALL: return timeTarget * 4;
    case TIME_RULE_CHANGED:
    case TIME_RULE_UNSETTLED: return timeTarget;
    case TIME_RULE_EASY: return timeTarget / 4;
    default: return timeTarget / 2;
    }
}

// ---------------------------------------------------------------- driver

void registerRootBestMove(SearchContext* context, Move* rootEntry, int32_t value,
                          const PrincipalVariation* childLine) {
    if (context->state != 0) return;
    // The value must be in the entry before the copy to bestMove below, because the driver reads
    // the iteration's score out of bestMove.
    setMoveValue(rootEntry, value);
    context->pvValue = value;
    // The line is kept only for a callback; without one, context->pv is not updated here.
    if (context->callback != nullptr) updatePrincipalVariation(childLine, &context->pv, *rootEntry);
    context->bestMove = *rootEntry;
    // The first four iterations are too shallow for a change to count. From the fifth on, a best
    // move other than the first in the list ends the easy-move status for the rest of this search,
    // since only iteration 1 grants it.
    if (context->iterationDepth > 4 && context->currentMoveNumber > 1) {
        context->easyMove = 0;
        context->bestMoveChanged = 1;
    }
    sendEvent(context, EVENT_NEW_PV);
}

// Repeats the search until the score lies strictly inside the window. With centre 35 and a low
// floor, the window is 15 to 55; a result of 70 fails high and the next window is 40 to 100. A
// fail high is registered at once, so the move is already in place if the search stops during the
// repeat.
int32_t searchRootMoveWithAspiration(SearchContext* context, PrincipalVariation* childLine,
                                     Move* rootEntry, int32_t floor, int32_t depth,
                                     int32_t centre) {
    int32_t lo = centre - ASPIRATION_WINDOW > floor ? centre - ASPIRATION_WINDOW : floor;
    int32_t hi = centre + ASPIRATION_WINDOW < MATE_VALUE ? centre + ASPIRATION_WINDOW : MATE_VALUE;
    int32_t deltaLow = -ASPIRATION_WINDOW;
    int32_t deltaHigh = ASPIRATION_WINDOW;
    int32_t fails = 0;
    for (;;) {
        int32_t v = -searchNode(context, -hi, -lo, 1, depth - 2, 1, 0, childLine, NO_MOVE);
        if (v < context->previousIterationValue - SCORE_FALL_MARGIN) {
            storeRelaxed(context->unstable, (uint8_t)1);
        }
        // Returning -MATE_VALUE instead of v makes sure that the caller's comparison with its best
        // score fails.
        if (v <= floor) return -MATE_VALUE;
        if (v >= hi) {
            registerRootBestMove(context, rootEntry, v, childLine);
        } else if (v > lo) {
            return v;
        }
        // Widen around the last result, to the full window after five fails.
        fails++;
        // On the fifth fail lo may drop below floor; the test against floor above still rejects a
        // move that is no improvement.
        if (fails == ASPIRATION_FAILS) {
            lo = -MATE_VALUE;
            hi = MATE_VALUE;
        } else {
            deltaLow -= ASPIRATION_WIDENING;
            deltaHigh += ASPIRATION_WIDENING;
            lo = v + deltaLow > floor ? v + deltaLow : floor;
            hi = v + deltaHigh < MATE_VALUE ? v + deltaHigh : MATE_VALUE;
        }
    }
}

// The caller sets the limits, timeTarget, ponderMode and previousMoveValue, and must pass a
// context whose state is 0: state is not reset here, and with another value no best move is
// registered and the first iteration ends the search.
Move searchBestMove(SearchContext* context, StagedMoveList* solutions) {
    // New game and history.
    startNewGameIfFlagged(context);
    clearHistoryForSearch(context);

    // Clocks and counters.
    context->startTime = getTimestampMs();
    context->startClock = getProcessTimeMs();
    storeRelaxed(context->tbHits, (uint64_t)0);
    // With this start value no score of iteration 1 can count as a fall.
    context->previousIterationValue = -MATE_VALUE;
    context->bestMove = NO_MOVE;
    context->currentTime = context->startTime + 1;
    context->infoLineCount = 0;
    context->easyMove = 0;
    storeRelaxed(context->timeUp, (uint8_t)0);

    // The legal root moves; the root ply's undo state is saved once.
    StagedMoveList root;
    generateLegalMoves(context, &root);
    context->rootMoveCount = root.count;
    savePlyState(context);
    // The value -MATE_VALUE matters: without a legal move it becomes the score of iteration 1,
    // lies below mateBoundLow and ends the loop there.
    context->bestMove = packMoveWithValue(getFromSquare(NO_MOVE), getToSquare(NO_MOVE), 0,
                                          -MATE_VALUE);

    // The range starts inverted so that the first score counted sets both ends. Until then the
    // spread works out as 0, because both choices fall back on previousMoveValue.
    int32_t lowestScore = MATE_VALUE;
    int32_t highestScore = -MATE_VALUE;
    // The bounds close in by one each iteration, so iteration d stops at a score of 30000 - d or
    // more. A mate at ply 5 scores 29995 and ends the search in iteration 5, not when an extension
    // finds it earlier, which leaves time for a shorter mate.
    int32_t mateBoundHigh = MATE_VALUE - 1;
    int32_t mateBoundLow = 1 - MATE_VALUE;
    int32_t solvedIterations = 0;
    uint64_t nodesAtSolution = 0;
    int32_t lastDepth = context->depthLimit != 0 ? context->depthLimit : MAX_SEARCH_DEPTH;

    for (int32_t d = 1; d <= MAX_SEARCH_DEPTH; d++) {
        startIteration(context, &root, d);
        searchRootMoves(context, &root);
        sortMoveList(&root);
        if (d == 1) {
            // The count is tested first because moves[1] exists only with two or more moves.
            // Otherwise the best move must lead the second by more than 150.
            context->easyMove = root.count < 2 || getMoveValue(root.moves[0]) -
                                                          getMoveValue(root.moves[1]) >
                                                      EASY_MOVE_MARGIN;
        }

        // Time bookkeeping.
        int64_t elapsed = getTimestampMs() - context->startTime;
        int32_t s = getMoveValue(context->bestMove);
        // With a target of 8000 ms, iterations that end before 250 ms are early: their scores
        // neither widen the spread nor cancel the easy move.
        bool early = elapsed < context->timeTarget / 32;
        if (!early) {
            if (s < lowestScore) lowestScore = s;
            if (s > highestScore) highestScore = s;
        }
        int32_t previousMove = context->previousMoveValue;
        IterationTimeInputs in;
        in.rootMoveCount = context->rootMoveCount;
        in.score = s;
        in.spread = (highestScore > previousMove ? highestScore : previousMove) -
                    (lowestScore < previousMove ? lowestScore : previousMove);
        in.reference = context->previousIterationValue > previousMove
                           ? context->previousIterationValue
                           : previousMove;
        // Has to be computed before previousIterationValue is overwritten just below; the same
        // goes for reference.
        in.fall = context->previousIterationValue - SCORE_FALL_MARGIN;
        context->previousIterationValue = s;

        // Test-suite solutions.
        if (solutions != nullptr && listContainsMove(solutions, context->bestMove)) {
            solvedIterations++;
            // Remembers the node count at the start of an unbroken run of solved iterations;
            // losing the solution starts the count again.
            if (solvedIterations == 1) nodesAtSolution = loadRelaxed(context->nodeCount);
        } else {
            solvedIterations = 0;
            nodesAtSolution = loadRelaxed(context->nodeCount);
        }

        // The effective target of this iteration.
        in.bestMoveChanged = context->bestMoveChanged;
        in.easyMove = context->easyMove;
        TimeRule rule = getIterationTimeRule(&in);
        // This iteration's rule is already chosen, so the change affects later iterations.
        if (rule == TIME_RULE_FALL && !early) context->easyMove = 0;
        int64_t target = applyTimeRule(rule, context->timeTarget);

        // Stop tests, in this order.
        if (context->state != 0) break;
        // The soft target applies only when a hard limit is set. While pondering the search goes
        // on and timeUp merely records that the target has passed.
        if (context->timeLimit != 0 && elapsed >= target) {
            if (loadRelaxed(context->ponderMode) == 0) break;
            storeRelaxed(context->timeUp, (uint8_t)1);
        }
        if (s <= mateBoundLow || s >= mateBoundHigh) break;
        if (d == lastDepth) break;
        if (solutions != nullptr && solvedIterations > 0) {
            if (s > SOLUTION_DECISIVE_SCORE) break;
            if (solvedIterations >= 2 &&
                (s >= SOLUTION_GOOD_SCORE ||
                 getTimestampMs() - context->startTime >= SOLUTION_TIME_MS)) {
                break;
            }
        }
        mateBoundHigh--;
        mateBoundLow++;
    }

    storeRelaxed(context->timeUp, (uint8_t)1);
    // State, times and table date are settled before the final event, so the callback sees a
    // finished search.
    context->state = SLOT_STOPPING;
    advanceTableDate(context->hashTable);
    context->endTime = getTimestampMs();
    context->endClock = getProcessTimeMs();
    context->currentTime = context->endTime;
    sendEvent(context, EVENT_SEARCH_FINISHED);
    // Done after the event, so the callback still sees the full count. For a solved position the
    // caller gets the nodes used up to the first iteration of the final solved run.
    storeRelaxed(context->nodeCount, nodesAtSolution);
    return context->bestMove;
}

// ---------------------------------------------------------------- clock and history

void pollSearchClock(SearchContext* context) {
    context->currentTime = getTimestampMs();
    // A state that is already set is left alone, so this poll cannot replace another stop request.
    if (context->state == 0 && loadRelaxed(context->ponderMode) == 0 &&
        isSearchLimitReached(context)) {
        context->state = SLOT_STOPPING;
    }
    // fetch_add returns the count before the increment, which is why the very first poll sends
    // statistics.
    int32_t c = std::atomic_ref<int32_t>(clockPollCount).fetch_add(1, std::memory_order_relaxed);
    if (c % STATISTICS_POLL_INTERVAL == 0) sendEvent(context, EVENT_STATISTICS);
}

// Rounding up keeps a counter of 1 at 1, so tries never reach 0; 7 becomes 4. Halving both tables
// roughly preserves each ratio while giving newer results more weight. Table 0 is left as it is.
void ageHistoryCounters(SearchContext* context) {
    for (int32_t t = 1; t <= 2; t++) {
        uint16_t* table = context->historyTables[t];
        for (int32_t i = 0; i < HISTORY_TABLE_SIZE; i++) table[i] = (uint16_t)((table[i] + 1) / 2);
    }
}

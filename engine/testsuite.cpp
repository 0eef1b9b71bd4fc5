// Test module: the test-suite runner.
#include "engine/testsuite.h"

#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/io.h"
#include "board/movegeneration.h"
#include "board/pgn.h"
#include "board/position.h"
#include "board/tools.h"
#include "engine/coordination.h"
#include "engine/evaluation.h"
#include "engine/moduletest.h"
#include "engine/search.h"

namespace {

// What the runner counts over a suite.
struct SuiteTally {
    uint64_t solved;
    uint64_t nodes;            // sum of the searches' node totals
    DynamicString unsolved;    // numbers of the positions not solved, each with a blank
};

void listUnsolved(SuiteTally* tally, uint64_t number) {
    appendFormatted(&tally->unsolved, "%" PRIu64 " ", number);
}

// A score of the root side to move as White sees it. A mate score of Black
// keeps its distance: 29999 (mate in one ply) becomes -29998, shown "-#1".
int32_t scoreFromWhiteSide(int32_t score, int32_t sideToMove) {
    if (sideToMove != BLACK) {
        return score;
    }
    return score > 20000 ? 1 - score : -score;
}

// The solutions: the first move and its alternatives in chain order, as many
// as the list holds.
void collectSolutions(const GameRecord* game, StagedMoveList* solutions) {
    solutions->count = 0;
    for (const MoveNode* node = game->firstMove; node != nullptr; node = node->alternative) {
        if (solutions->count == MAX_MOVES) {
            break;
        }
        solutions->moves[solutions->count++] = getNodeMove(node);
    }
}

// The settings of the test context for one position.
void prepareTestContext(SearchContext* context) {
    context->timeTarget = TEST_SEARCH_TIME;
    context->timeLimit = TEST_SEARCH_TIME;
    context->ponderMode = 0;
    context->previousMoveValue = 0;
    context->callback = reportTestSearchEvent;
    // Every position starts with a cleared transposition table and caches.
    storeRelaxed<uint8_t>(newGameFlag, 1);
}

// A mate problem: the search and its count; one that is not solved is not
// listed.
void runMateProblem(SearchTask* task, const char* mateTag, uint64_t number, SuiteTally* tally) {
    // strtoll saturates where atoi would overflow; both builds read alike.
    int64_t moves = strtoll(mateTag, nullptr, 10);
    if (moves < 1 || moves > MAX_MATE_PROBLEM_MOVES) {
        logReport("### Game %" PRIu64 ": a mate in %" PRId64
                  " moves cannot be searched (1 to %d). ###\n",
                  number, moves, MAX_MATE_PROBLEM_MOVES);
        return;
    }
    task->kind = TASK_MATE_PROBLEM;
    task->mateMoves = (int32_t)moves;
    if (testMateProblem(task)) {
        tally->solved++;
    }
    tally->nodes += task->totalNodes;
}

// One game of the suite: checks, header and diagram, then the search (or,
// with -d, the evaluation) and its count.
void runTestGame(const GameRecord* game, uint64_t number, uint64_t gameCount, SearchTask* task,
                 SuiteTally* tally) {
    if (game->firstMove == nullptr) {
        logReport("### Game %" PRIu64 " has no moves. ###\n", number);
        listUnsolved(tally, number);
        return;
    }
    if (!isValidFen(game->fen)) {
        logReport("### Invalid FEN tag: %s ###\n", game->fen);
        listUnsolved(tally, number);
        return;
    }
    logReport("\n%" PRIu64 " (%" PRIu64 "): %s-%s\n", number, gameCount, game->white, game->black);
    logPositionDiagram(&game->firstMove->position);
    collectSolutions(game, &task->solutions);
    setupPositionFromFen(task->context, game->fen);
    prepareTestContext(task->context);

    const char* mateTag = strstr(game->white, "[#");
    if (mateTag != nullptr) {
        runMateProblem(task, mateTag + 2, number, tally);
        return;
    }
    task->kind = TASK_SOLUTIONS;
    task->mateMoves = 0;
    if (commandLineOptions.evaluationOnly) {
        testEvaluationOnly(task);
        return;
    }
    if (testSolvedBySearch(task)) {
        tally->solved++;
    } else {
        listUnsolved(tally, number);
    }
    tally->nodes += task->totalNodes;
}

} // namespace

int32_t runTestSuite(const char* path) {
    PgnFile file = {};
    int32_t status = openPgnFile(&file, path) == 0 ? runTestSuiteGames(&file, path) : -1;
    if (status != 0) {
        reportUnreadablePgnFile(path);
    }
    closePgnFile(&file);
    return status;
}

int32_t runTestSuiteGames(PgnFile* file, const char* path) {
    SuiteTally tally = {};
    initString(&tally.unsolved);
    logReport("\nProcessing file '%s' [%" PRIu64 " game(s)]\n", path, file->gameCount);

    SearchContext context = {};
    SearchTask task = {};
    task.context = &context;
    for (uint64_t number = 1; number <= file->gameCount; number++) {
        GameRecord* game = loadGameFromPgnFile(file, number);
        if (game == nullptr && file->readFailed) {
            // No count of a suite that was not read.
            free(tally.unsolved.start);
            return -1;
        }
        if (game == nullptr) {
            // The reader has said why (a refused FEN tag, a move that
            // cannot be played).
            listUnsolved(&tally, number);
            continue;
        }
        runTestGame(game, number, file->gameCount, &task, &tally);
        freeGameRecord(game);
    }

    char nodes[THOUSANDS_TEXT_SIZE];
    formatWithThousands(tally.nodes, nodes);
    logReport("\nTestsuite '%s': %" PRIu64 "/%" PRIu64 " solved, %s nodes\n", path, tally.solved,
              file->gameCount, nodes);
    logReport("Not solved: %s\n", tally.unsolved.start);
    free(tally.unsolved.start);
    return 0;
}

int32_t runModuleTestSuite() {
    return runTestSuite(MODULE_TEST_FILE);
}

bool testSolvedBySearch(SearchTask* task) {
    searchAndWait(task);
    return listContainsMove(&task->solutions, task->resultMove) != 0;
}

bool testMateProblem(SearchTask* task) {
    searchAndWait(task);
    const StagedMoveList* found = &task->mateSolutions;
    if (found->count != task->solutions.count) {
        return false;
    }
    for (int32_t i = 0; i < task->solutions.count; i++) {
        if (!listContainsMove(found, task->solutions.moves[i])) {
            return false;
        }
    }
    return true;
}

void testEvaluationOnly(SearchTask* task) {
    SearchContext* context = task->context;
    resetSearchContext(context);
    const SearchContext* slot = getMainSearchContext();
    EvaluationState state = {};
    evaluatePosition(&context->position, &state, slot->pawnCache, slot->kingShelterCache);
}

// ---------------------------------------------------------------- report

void reportTestSearchEvent(int32_t event, SearchContext* context) {
    if (event == EVENT_SEARCH_FINISHED) {
        int64_t time = context->endClock - context->startClock;
        uint64_t nodes = getTotalNodeCount();
        logReport("%" PRIu64 " nodes in %" PRId64 " msec\n", nodes, time);
        if (time > 1000) {
            logReport("%" PRIu64 " knps\n", nodes / (uint64_t)time);
        }
    } else if (event == EVENT_NEW_PV) {
        char* variation = getPvAsText(context);
        reportTestPvLine(context->iterationDepth, getTimestampMs() - context->startTime,
                         variation, context->pvValue, context->nodeCount,
                         context->startPosition.activeColor);
        free(variation);
    }
}

void reportTestPvLine(int32_t depth, int64_t elapsedMs, const char* variation, int32_t score,
                      uint64_t nodes, int32_t sideToMove) {
    char time[TIME_TEXT_SIZE];
    char scoreText[SCORE_TEXT_SIZE];
    char nodesText[THOUSANDS_TEXT_SIZE];
    formatTime(elapsedMs / 1000, time);
    formatScore(scoreFromWhiteSide(score, sideToMove), scoreText);
    formatWithThousands(nodes, nodesText);
    logReport("%d: %s %s (%s) %s\n", depth, time, variation, scoreText, nodesText);
}

char* getPvAsText(const SearchContext* context) {
    GameRecord game = {};
    clearGameRecord(&game);
    gameFromPv(context, &game);
    char* text = getMovetext(game.firstMove, "");
    trimText(text);
    resetGameRecord(&game);
    return text;
}

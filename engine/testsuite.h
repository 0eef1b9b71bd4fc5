// Test module: the test-suite runner of -t. Every game of a PGN file is a
// test position: the FEN tag is the position, the first move and its
// alternatives are the solutions, and a White tag holding "[#n" makes the
// game a mate-in-n problem. The report goes to standard output and the log.
#ifndef CORVANE_ENGINE_TESTSUITE_H
#define CORVANE_ENGINE_TESTSUITE_H

#include "corvane.h"

struct PgnFile;
struct SearchTask;

// Time target and hard limit of every test search, in milliseconds.
constexpr int64_t TEST_SEARCH_TIME = 60000;
// The longest mate problem the mate search's ply records hold.
constexpr int32_t MAX_MATE_PROBLEM_MOVES = 32;

// Runs the suite in the PGN file. 0 after a complete run; -1 when the path
// names no regular file or the file cannot be opened or read, after one
// "###" line naming it.
int32_t runTestSuite(const char* path);
// The games of the opened suite file and the final count; -1 (the count
// left out) when a game's text cannot be read.
int32_t runTestSuiteGames(PgnFile* file, const char* path);
// The Test module's self-test: the suite "moduletest.pgn" of the current
// directory.
int32_t runModuleTestSuite();

// Searches the task; true when the result move is one of the solutions.
bool testSolvedBySearch(SearchTask* task);
// Runs the task's mate search; true when the mating moves found (with the
// repeats of later iterations) are exactly as many as the solutions and
// hold each of them.
bool testMateProblem(SearchTask* task);
// Evaluates the task's position with slot 0's caches; the value is not used.
void testEvaluationOnly(SearchTask* task);

// The search-event callback of test searches: the node count line at the
// end of a search, a progress line for every new principal variation.
void reportTestSearchEvent(int32_t event, SearchContext* context);
// One progress line; the score is taken from the root side to move's point
// of view and shown from White's.
void reportTestPvLine(int32_t depth, int64_t elapsedMs, const char* variation, int32_t score,
                      uint64_t nodes, int32_t sideToMove);
// The first moves of the context's principal variation as numbered SAN,
// as a heap text that the caller frees.
char* getPvAsText(const SearchContext* context);

#endif

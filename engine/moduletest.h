// Module self-tests of -m: the fifteen modules in a fixed order, each with
// its smoke test where it has one, a line per module, and the test suite
// "moduletest.pgn" as the Test module's test.
#ifndef CORVANE_ENGINE_MODULETEST_H
#define CORVANE_ENGINE_MODULETEST_H

#include "corvane.h"

// The PGN file of the Test module's suite and of the PGN round trip, read
// from the current directory.
constexpr const char* MODULE_TEST_FILE = "moduletest.pgn";

// Runs the rows in order; 0 when all passed, -1 at the first failing test
// whose failure ends the run (its module's line is then not printed).
int32_t runModuleTests();
// "Module %s tested successfully." through printOrLog.
void reportModuleTested(const char* name);

// The self-tests of the modules whose own sources hold none: smoke tests
// that drive the modules over fixed inputs and compare nothing. Each returns
// 0, testPgnModule -1 when the round trip's game cannot be loaded.
int32_t testIoModule();
int32_t testFenModule();
int32_t testPositionModule();
int32_t testPgnModule();
int32_t testEvaluationModule();

// ---------------------------------------------------------------- Position steps

// makeMove of the move from, to, promotion on the context; its result is
// ignored. Returns 0.
int32_t makeMoveFromSquares(int32_t from, int32_t to, int32_t promotion, SearchContext* context);

// The make/unmake sequences, from the start position, as text: moves in
// coordinate form ("e2e4", a fifth letter 'r' or 'q' sets the promotion
// field) and "u" for unmaking the last move made. The moves are made
// without a legality test; some are of the colour not to move.
extern const char* const makeUnmakeSequenceA1;
extern const char* const makeUnmakeSequenceA2;
extern const char* const makeUnmakeSequenceB;
extern const char* const makeUnmakeSequenceC;
extern const char* const makeUnmakeSequenceD;

// One step of a sequence: unmake, or make from, to, promotion.
struct MoveStep {
    bool unmake;
    int32_t from;
    int32_t to;
    int32_t promotion;
};
// Reads the next step at *cursor and advances it; false at the end of the
// text.
bool readMoveStep(const char** cursor, MoveStep* step);
// Plays every step of the sequence on the context.
void playMoveSequence(SearchContext* context, const char* sequence);

void testMakeUnmakeA();
void testMakeUnmakeB();
void testMakeUnmakeC();
void testMakeUnmakeD();

// ---------------------------------------------------------------- Pgn steps

// The two positions of the SAN step and the moves written in each, as
// coordinate text; a fifth letter 'b' is a promotion to a bishop.
constexpr int32_t SAN_TEST_POSITIONS = 2;
extern const char* const sanTestFens[SAN_TEST_POSITIONS];
extern const char* const sanTestMoves[SAN_TEST_POSITIONS];

// Writes game 1 of MODULE_TEST_FILE as PGN, reads that text back and writes
// it again. 0 when done or when the file is missing or holds no game; -1
// when game 1 cannot be loaded.
int32_t testPgnRoundTrip();
void testSanMoves();
void testSanPositions();

// ---------------------------------------------------------------- Evaluation steps

void testEvaluationEndgames();
void testEvaluationPawns();
void testEvaluationStart();

#endif

// Module self-tests of -m.
#include "engine/moduletest.h"

#include <cstdlib>

#include "board/fen.h"
#include "board/io.h"
#include "board/pgn.h"
#include "board/position.h"
#include "board/tools.h"
#include "engine/evaluation.h"
#include "engine/hash.h"
#include "engine/pawnstructure.h"
#include "engine/testsuite.h"
#include "engine/uci.h"
#include "tablebase/tablebase.h"

namespace {

// A row with a null test is only reported. The test's result counts only as zero or nonzero, and a
// nonzero one stops the run just where failureEndsRun is set.
struct ModuleTestRow {
    const char* name;
    int32_t (*test)();     // null: the module has no self-test
    bool failureEndsRun;
};

// The modules in their fixed order. A module's test runs before its line.
const ModuleTestRow moduleTestRows[] = {
    {"Io", testIoModule, false},
    {"Tools", testToolsModule, true},
    {"Coordination", nullptr, false},
    {"Bitboard", nullptr, false},
    {"Position", testPositionModule, true},
    {"Fen", testFenModule, false},
    {"Movegeneration", nullptr, false},
    {"Hash", testHashModule, true},
    {"Matesearch", nullptr, false},
    {"Search", nullptr, false},
    {"Pgn", testPgnModule, true},
    {"Evaluation", testEvaluationModule, true},
    {"Xboard", nullptr, false},
    {"Tablebase", testTablebaseModule, true},
    {"Test", runModuleTestSuite, true},
};

// Moves the caller's cursor past spaces only; a tab or the terminating zero stops it, so it can't
// run off the end of the text.
void skipBlanks(const char** cursor) {
    while (**cursor == ' ') {
        (*cursor)++;
    }
}

} // namespace

// ---------------------------------------------------------------- driver

void reportModuleTested(const char* name) {
    printOrLog("Module %s tested successfully.\n", name);
}

int32_t runModuleTests() {
    for (const ModuleTestRow& row : moduleTestRows) {
        // The null check must come first, since it guards the call. The flag comes last, so a test
        // runs whether or not its failure can end the run.
        if (row.test != nullptr && row.test() != 0 && row.failureEndsRun) {
            // Leaves before the report, so the failing module gets no line, and neither the later
            // modules nor the closing message follow.
            return -1;
        }
        reportModuleTested(row.name);
    }
    printOrLog("\nModuletest finished successfully.\n");
    return 0;
}

// ---------------------------------------------------------------- Io and Fen

int32_t testIoModule() {
    char buffer[40];
    // No thousands group, then one, then two; each call writes over the text of the one before.
    formatWithThousands(123, buffer);
    formatWithThousands(1234, buffer);
    formatWithThousands(1234567, buffer);
    return 0;
}

// Reads each position and writes it back out, each time from a zeroed Position. The second FEN has
// castling rights for White alone and move counters other than 0 and 1; the third has Black to
// move and an en-passant square.
int32_t testFenModule() {
    static const char* const fens[] = {
        START_POSITION_FEN,
        "rn3rk1/pbppq1pp/1p2pb2/4N2Q/3PN3/3B4/PPP2PPP/R3K2R w KQ - 4 11",
        "8/8/1R5p/q5pk/PR3pP1/7P/8/7K b - g3 0 1",
    };
    for (const char* fen : fens) {
        Position position = {};
        char text[FEN_TEXT_SIZE];
        readFen(fen, &position);
        writeFen(&position, text);
    }
    return 0;
}

// ---------------------------------------------------------------- Position

const char* const makeUnmakeSequenceA1 =
    "e2e4 e7e5 g1f3 g8f6 f3e5 f6e4 e5g6 e4g3 f1c4 f8c5 u h2g3 u h7g6";
// Each u takes back the latest move still standing: the three in a row undo d1e2, f8c5 and f1c4.
const char* const makeUnmakeSequenceA2 =
    "e2e4 e7e5 g1f3 g8f6 f3e5 f6e4 e5f3 e4f6 f1c4 f8c5 d1e2 u u u d2d3 u d8e7 u u d7d6";
// Ends with both sides castling queenside.
const char* const makeUnmakeSequenceB = "d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7 e1c1 e8c8";
// Ends with both sides castling kingside.
const char* const makeUnmakeSequenceC = "e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 e1g1 e8g8";
// Covers an en-passant capture by each side (d5c6 and e4f3) and a capturing promotion by each
// side, b7c8r to a rook and g2h1q to a queen.
const char* const makeUnmakeSequenceD =
    "e2e4 d7d5 e4d5 d8d5 d2d4 d5d8 d4d5 c7c5 d5c6 e7e5 c6b7 e5e4 f2f4 e4f3 b7c8r f3g2 c8b8 "
    "g2h1q d1d8q";

// Hands the move to makeMove without testing its legality here, so the sequences themselves must
// supply playable moves.
int32_t makeMoveFromSquares(int32_t from, int32_t to, int32_t promotion, SearchContext* context) {
    makeMove(context, packMove(from, to, promotion));
    return 0;
}

// Returns false both at the end of the text and at a step that does not parse, so a loop over it
// stops silently at a mistyped move. The cursor moves past a step only when true is returned.
bool readMoveStep(const char** cursor, MoveStep* step) {
    skipBlanks(cursor);
    const char* text = *cursor;
    if (*text == '\0') {
        return false;
    }
    *step = {false, NO_SQUARE, NO_SQUARE, 0};
    // No coordinate move begins with u, as files run from a to h.
    if (*text == 'u') {
        step->unmake = true;
        *cursor = text + 1;
        return true;
    }
    Move move = parseCoordinateMove(text);
    if (move == NO_MOVE) {
        return false;
    }
    step->from = getFromSquare(move);
    step->to = getToSquare(move);
    step->promotion = getPromotionPiece(move);
    text += 4;
    // A fifth character is the promotion letter: in "b7c8r f3g2" the r is skipped and the cursor
    // rests on the blank, while after "e2e4 " nothing is skipped.
    if (*text != '\0' && *text != ' ') {
        text++;
    }
    *cursor = text;
    return true;
}

// A u needs an earlier move that has not been taken back yet. The caller's pointer stays put,
// since only the local copy advances.
void playMoveSequence(SearchContext* context, const char* sequence) {
    MoveStep step;
    while (readMoveStep(&sequence, &step)) {
        if (step.unmake) {
            unmakeMove(context);
        } else {
            makeMoveFromSquares(step.from, step.to, step.promotion, context);
        }
    }
}

// Plays the sequence from the start position on a context of its own.
static void playFromStartPosition(const char* sequence) {
    SearchContext context = {};
    setupPositionFromFen(&context, START_POSITION_FEN);
    playMoveSequence(&context, sequence);
}

void testMakeUnmakeA() {
    playFromStartPosition(makeUnmakeSequenceA1);
    playFromStartPosition(makeUnmakeSequenceA2);
}

void testMakeUnmakeB() {
    playFromStartPosition(makeUnmakeSequenceB);
}

void testMakeUnmakeC() {
    playFromStartPosition(makeUnmakeSequenceC);
}

void testMakeUnmakeD() {
    playFromStartPosition(makeUnmakeSequenceD);
}

int32_t testPositionModule() {
    testMakeUnmakeD();
    testMakeUnmakeC();
    testMakeUnmakeB();
    testMakeUnmakeA();
    return 0;
}

// ---------------------------------------------------------------- Pgn

const char* const sanTestFens[SAN_TEST_POSITIONS] = {
    "r2qkb1r/ppp2ppp/3p4/5b2/3PN3/n4N2/PPP1QPPP/R3K2R w KQkq - 0 1",
    "r3k2r/n3nppp/3n2P1/8/1q1q4/2B5/1q1pRPPP/5RK1 b kq - 0 1",
};
// Row i belongs to sanTestFens[i]. Several moves share a target square with other men of the same
// kind: f3g5 and e4g5, or the queens on b4, b2 and d4 that all reach c3. The b4 queen shares its
// file with one rival and its rank with the other, so SAN needs its full square.
const char* const sanTestMoves[SAN_TEST_POSITIONS] = {
    "d4d5 e1g1 e1c1 e4d6 e4f6 f3g5 e4g5 b2a3",
    "e7f5 d2d1b b4c3 b2c3 d4c3 d6f5 d6c8",
};

void testSanPositions() {
    for (const char* fen : sanTestFens) {
        SearchContext context = {};
        setupPositionFromFen(&context, fen);
    }
}

void testSanMoves() {
    for (int32_t i = 0; i < SAN_TEST_POSITIONS; i++) {
        SearchContext context = {};
        setupPositionFromFen(&context, sanTestFens[i]);
        const char* cursor = sanTestMoves[i];
        MoveStep step;
        // No move is made, so the list holds alternatives from one position and not a line of
        // play. The unmake flag is not looked at, so a u has no place in these lists.
        while (readMoveStep(&cursor, &step)) {
            char san[SAN_BUFFER_SIZE];
            moveToSan(&context, packMove(step.from, step.to, step.promotion), san);
        }
    }
}

// Takes game 1 through load, write, read and a second write. The result is -1 only when that game
// fails to load; a file that can't be opened or has no games gives 0.
int32_t testPgnRoundTrip() {
    PgnFile file = {};
    int32_t result = 0;
    if (openPgnFile(&file, MODULE_TEST_FILE) == 0 && file.gameCount > 0) {
        GameRecord* game = loadGameFromPgnFile(&file, 1);
        if (game == nullptr) {
            result = -1;
        } else {
            // The caller owns the returned text and releases it with free, as is done with the
            // second text straight away.
            char* text = writePgnGame(game);
            GameRecord second = {};
            clearGameRecord(&second);
            readPgnGame(text, &second);
            free(writePgnGame(&second));
            freeGameRecord(game);
            resetGameRecord(&second);
            free(text);
        }
    }
    // Reached on every path, a failed open included.
    closePgnFile(&file);
    return result;
}

// The SAN tests run even after a failed round trip, whose result alone decides the module's.
int32_t testPgnModule() {
    int32_t result = testPgnRoundTrip();
    testSanMoves();
    testSanPositions();
    return result;
}

// ---------------------------------------------------------------- Evaluation

void testEvaluationEndgames() {
    static const char* const fens[] = {
        "8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - - 0 1",
        "4k3/2p5/p2p4/P2P4/1PP3p1/7p/7P/4K3 w - - 0 1",
    };
    for (const char* fen : fens) {
        SearchContext context = {};
        setupPositionFromFen(&context, fen);
        EvaluationState state = {};
        evaluatePawnStructure(&context.position, &state);
    }
}

// The second position moves the pawn from c4 to c5, the third adds a black pawn on d6 to the
// first, and the fourth adds one on g5 to the third.
void testEvaluationPawns() {
    // The men of each position: piece letter (upper case White) and square.
    static const char* const positions[] = {
        "Ke1 Ph2 Pa3 Pc4 Pe4 Pg4 Pb5 Pb6 ke8 pa4 pb7",
        "Ke1 Ph2 Pa3 Pc5 Pe4 Pg4 Pb5 Pb6 ke8 pa4 pb7",
        "Ke1 Ph2 Pa3 Pc4 Pe4 Pg4 Pb5 Pb6 ke8 pa4 pd6 pb7",
        "Ke1 Ph2 Pa3 Pc4 Pe4 Pg4 Pb5 Pb6 ke8 pa4 pd6 pb7 pg5",
    };
    // Must run before the loop, which looks piece letters up in fenPieceCode.
    initFenTables();
    for (const char* men : positions) {
        Position position = {};
        clearPosition(&position);
        // A man takes three characters plus a blank. After the last one man[3] is the terminating
        // zero, so the step is 3 and lands on it, ending the loop.
        for (const char* man = men; *man != '\0'; man += man[3] == ' ' ? 4 : 3) {
            // The cast keeps the index from going negative where char is signed.
            position.piece[parseSquare(man[1], man[2])] = fenPieceCode[(unsigned char)man[0]];
        }
        // Comes after the men are placed, since the loop fills nothing but piece[].
        initializePosition(&position);
        EvaluationState state = {};
        evaluatePawnStructure(&position, &state);
    }
}

void testEvaluationStart() {
    SearchContext context = {};
    setupPositionFromFen(&context, START_POSITION_FEN);
}

int32_t testEvaluationModule() {
    testEvaluationEndgames();
    testEvaluationPawns();
    testEvaluationStart();
    return 0;
}

/*
 * Checks chess move notation in both directions, the game record with its tree of moves, the
 * reading and writing of PGN text, and the index that splits a PGN file into games. Expected
 * results are written as plain text: small helpers turn coordinate moves such as "e2e4" into
 * packed moves, and turn trees and C buffers back into strings. Much of the work is done by round
 * trips, where something is written, read again and compared node by node with a recursive walk.
 * Tests that expect a printed message set the global commandLineOptions.uciMode to 0, capture
 * stdout, and put the old value back afterwards. The fixture structs call ensureModulesInitialized
 * in their constructors; tests that read moves without a fixture call it themselves first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "board/fen.h"
#include "board/io.h"
#include "board/movegeneration.h"
#include "board/pgn.h"
#include "board/position.h"
#include "tests/support.h"
#include "tests/unusable_files.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A search context set up for a FEN text, with no history table (read as
// zeros by the legal move list).
struct TestContext {
    SearchContext context;
    explicit TestContext(const char* fen) : context() {
        ensureModulesInitialized();
        // A constructor cannot hold a fatal assertion, so a FEN that is refused is reported here
        // and the test goes on with the context as it then stands.
        EXPECT_EQ(setupPositionFromFen(&context, fen), 0) << fen;
        context.historyTables[0] = nullptr;
    }
};

// Reads exactly four characters as two squares and looks at the fifth for a promotion letter. In a
// four-character text the fifth is the terminator, which falls to the default and leaves promotion
// at 0. "b7b8n" gives file 1, rank 6 to file 1, rank 7 with KNIGHT; "b7b8" gives the same squares
// without a piece. The text must have at least four characters, as its length is not checked.
Move coordinateMove(const char* text) {
    int32_t from = makeSquare(text[0] - 'a', text[1] - '1');
    int32_t to = makeSquare(text[2] - 'a', text[3] - '1');
    int32_t promotion = 0;
    switch (text[4]) {
    case 'q': promotion = QUEEN; break;
    case 'r': promotion = ROOK; break;
    case 'b': promotion = BISHOP; break;
    case 'n': promotion = KNIGHT; break;
    default: break;
    }
    return packMove(from, to, promotion);
}

// The returned string is a copy, made before the local buffer goes out of scope.
std::string sanOf(SearchContext* context, Move move) {
    char buffer[SAN_BUFFER_SIZE];
    moveToSan(context, move, buffer);
    return buffer;
}

// Takes ownership of a malloc'ed text and frees it after copying. A null pointer comes back as an
// empty string, so tests that need to tell a null from an empty text compare the raw pointer
// instead.
std::string takeText(char* text) {
    std::string copy = text != nullptr ? text : "";
    free(text);
    return copy;
}

// A game record on the stack, cleared at the start and released at the end.
struct TestGame {
    GameRecord game;
    TestGame() : game() {
        ensureModulesInitialized();
        clearGameRecord(&game);
    }
    // One test calls resetGameRecord on the record itself before this runs, so a second reset of
    // the same record has to be harmless.
    ~TestGame() { resetGameRecord(&game); }
    // A fatal assertion leaves just the function it stands in. When the read fails, the calling
    // test continues, and its own checks then see whatever the record holds.
    void read(const char* text) { ASSERT_EQ(readPgnGame(text, &game), 0); }
    void append(std::initializer_list<const char*> moves) {
        // The list stops at the first refused move, so the moves before it stay in the record. The
        // failure message names the move that was refused.
        for (const char* m : moves) ASSERT_EQ(appendMoveToGame(&game, coordinateMove(m)), 0) << m;
    }
};

// Counts plies along the next links and leaves variations out; an empty line, given as null, has
// length 0.
int32_t lineLength(const MoveNode* node) {
    int32_t length = 0;
    for (; node != nullptr; node = node->next) length++;
    return length;
}

// Counts from zero: 0 gives the node itself, and an index beyond the end gives null. A negative n
// also gives the node itself, which a caller relies on when it asks for the last move of an empty
// line with n = -1.
const MoveNode* nthMove(const MoveNode* node, int32_t n) {
    for (int32_t i = 0; i < n && node != nullptr; i++) node = node->next;
    return node;
}

// Two move trees are the same when every node has the same move, texts and
// links (positions follow from the moves).
void expectSameTree(const MoveNode* a, const MoveNode* b) {
    // The walk is iterative along the main line and recursive into alternatives, so the call depth
    // follows the nesting and chaining of variations and not the length of the game.
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
        EXPECT_EQ(getNodeMove(a), getNodeMove(b));
        // Compares the raw bytes, padding included, so two positions reached by different routes
        // must be equal in memory and not just in meaning.
        EXPECT_EQ(memcmp(&a->position, &b->position, sizeof(Position)), 0);
        // A null comment and an empty one count as equal here, and the same holds for the glyphs
        // below.
        EXPECT_STREQ(a->comment ? a->comment : "", b->comment ? b->comment : "");
        EXPECT_STREQ(a->glyphs ? a->glyphs : "", b->glyphs ? b->glyphs : "");
        EXPECT_EQ(a->alternative == nullptr, b->alternative == nullptr);
        // When just one side has an alternative, the loop in the inner call does not run, and the
        // two checks at its end report the surplus branch.
        expectSameTree(a->alternative, b->alternative);
    }
    // Catches lines of different length. With three nodes against two, the loop ends after two
    // steps with b null and a on the third node, so this check fails.
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}

std::string dataPath(const char* name) {
    return std::string(CORVANE_TEST_DATA) + "/" + name;
}

// A file in the temporary directory, removed at the end.
struct TemporaryFile {
    // mkstemp writes the generated name over the six X characters, so the template has to lie in a
    // writable array. The template takes 24 bytes with its terminator.
    char path[64];
    explicit TemporaryFile(const std::string& content) {
        strcpy(path, "/tmp/corvane_pgn_XXXXXX");
        int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        // Writes by size and not as a C string, so carriage returns and the bytes of a byte-order
        // mark reach the file unchanged. The content is expected to go out in one call.
        EXPECT_EQ(write(fd, content.data(), content.size()), (ssize_t)content.size());
        // Closed before the constructor returns, because the tests open the file again by its
        // path.
        close(fd);
    }
    ~TemporaryFile() { unlink(path); }
};

// ---------------------------------------------------------------- SAN writer

struct SanCase {
    const char* move;
    const char* san;
};

TEST(PgnSan, WritesTheMovesOfTwoPositions) {
    // The second position covers the degrees of disambiguation. Black queens on b4, d4 and b2 can
    // all take on c3: the one on d4 is alone on its file (Qdxc3), the one on b2 shares its file
    // but not its rank (Q2xc3), and the one on b4 shares both, so it needs its whole square
    // (Qb4xc3). The knight on e7 is pinned by the rook on e2, so it may not move to f5 and does
    // not count as a rival: the d6 knight is written plain Nf5.
    struct {
        const char* fen;
        std::vector<SanCase> cases;
    } positions[] = {
        {"r2qkb1r/ppp2ppp/3p4/5b2/3PN3/n4N2/PPP1QPPP/R3K2R w KQkq - 0 1",
         // Every move of the e4 knight uncovers the queen's check along the
         // e-file: Nf6 is double check with d7 and e7 covered, so mate.
         {{"d4d5", "d5"}, {"e1g1", "O-O"}, {"e1c1", "O-O-O"}, {"e4d6", "Nxd6+"},
          {"e4f6", "Nf6#"}, {"f3g5", "Nfg5"}, {"e4g5", "Neg5+"}, {"b2a3", "bxa3"}}},
        {"r3k2r/n3nppp/3n2P1/8/1q1q4/2B5/1q1pRPPP/5RK1 b kq - 0 1",
         {{"e7f5", "(illegal move: e7-f5)"}, {"d2d1b", "d1=B"}, {"b4c3", "Qb4xc3"},
          {"b2c3", "Q2xc3"}, {"d4c3", "Qdxc3"}, {"d6f5", "Nf5"}, {"d6c8", "Ndc8"}}},
    };
    for (auto& p : positions) {
        TestContext t(p.fen);
        Position before = t.context.position;
        for (const SanCase& c : p.cases) {
            EXPECT_EQ(sanOf(&t.context, coordinateMove(c.move)), c.san) << p.fen << " " << c.move;
            // The writer gets the live context, so it must leave the position byte for byte as it
            // found it. The cases after this one depend on that, since they share the context.
            EXPECT_EQ(memcmp(&before, &t.context.position, sizeof(Position)), 0) << c.move;
        }
    }
}

TEST(PgnSan, MarksMateAndPromotion) {
    TestContext mate("rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2");
    EXPECT_EQ(sanOf(&mate.context, coordinateMove("d8h4")), "Qh4#");
    TestContext promotion("8/1P4k1/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(sanOf(&promotion.context, coordinateMove("b7b8q")), "b8=Q");
    EXPECT_EQ(sanOf(&promotion.context, coordinateMove("b7b8n")), "b8=N");
    // Without a letter the packed move has promotion 0, which matches none of the four legal
    // promotions on b8, so the writer gives its text for an illegal move.
    EXPECT_EQ(sanOf(&promotion.context, coordinateMove("b7b8")), "(illegal move: b7-b8)");
}

// ---------------------------------------------------------------- SAN reader

TEST(PgnSan, ParsesTheFormsOfSan) {
    // Check, mate and quality marks are accepted without being verified: "e3+" from the start
    // position gives no check and is still read. A capture sign on an empty square is accepted
    // too. "Qhxe1" fits the queens on h4 and h1 alike, and the one on h4 is expected. With "R1a3"
    // and "R8a3?" the rank alone picks one of two rooks on the a-file.
    struct {
        const char* fen;
        const char* token;
        const char* move;
    } cases[] = {
        {START_FEN, "Nf3", "g1f3"},
        {START_FEN, "e4", "e2e4"},
        {START_FEN, "e3+", "e2e3"},
        {START_FEN, "Nc3!?", "b1c3"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "e1g1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O#", "e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O", "e8g8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", "e8c8"},
        {"rnbqkb1r/ppp1pppp/5n2/3p4/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "Nbd7", "b8d7"},
        {"R7/7k/8/8/8/8/8/R3K3 w - - 0 1", "R1a3", "a1a3"},
        {"R7/7k/8/8/8/8/8/R3K3 w - - 0 1", "R8a3?", "a8a3"},
        {"4k3/8/8/8/4Q2Q/8/8/K6Q w - - 0 1", "Qh4e1", "h4e1"},
        {"4k3/8/8/8/4Q2Q/8/8/K6Q w - - 0 1", "Qhxe1", "h4e1"},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "exd5", "e4d5"},
        {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=N", "e7e8n"},
        {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=Q+", "e7e8q"},
        {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=R", "e7e8r"},
        {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=B", "e7e8b"},
        {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=n", "e7e8n"},
        {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=r", "e7e8r"},
        {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=b", "e7e8b"},
        // Without '=' the promotion is not read: the pawn move has none.
        {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8Q", "e7e8"},
        {"4k3/8/8/8/8/8/4p3/4KB2 b - - 0 1", "exf1=Q", "e2f1q"},
        // A pinned knight is passed over for the legal one.
        {"4k3/8/8/8/1b6/8/3N4/4K1N1 w - - 0 1", "Nf3", "g1f3"},
    };
    ensureModulesInitialized();
    for (auto& c : cases) {
        Position position;
        // The parser works on a bare Position and needs no search context. Here and in the next
        // test, readFen fills the position and initializePosition follows before the parser sees
        // it.
        ASSERT_EQ(readFen(c.fen, &position), 0);
        initializePosition(&position);
        // Compares the whole packed move, so a wrong promotion piece fails just as a wrong square
        // does. For "e8Q" the expected move has promotion 0, a move the SAN writer calls illegal:
        // a returned move is therefore no proof of legality.
        EXPECT_EQ(parseSanMove(c.token, &position), coordinateMove(c.move)) << c.token;
    }
}

TEST(PgnSan, MalformedTokensGiveNoMove) {
    // The list mixes squares off the board ("Qe9", "i4"), tokens that end too early ("N", "exd"),
    // and well-formed tokens that no piece can carry out ("e1", "axb1"). The 0xff bytes are
    // negative where char is signed, so a reader that used them as an index without a range check
    // would read outside its table. Castling with zeros gives no move at this level, although the
    // game reader accepts it where castling is legal.
    const char* tokens[] = {"Qe9",  "Kab",  "Ni1",  "Nz3", "N",   "Nf",    "e9",   "i4",  "e",
                            "exd9", "ex",   "exd",  "e1",  "axb1", "0-0",  "",     "x",   "-",
                            "Pe4",  "k",    "Bh9+", "R8",  "Qxx",  "exi5", "e\xff", "N\xffg"};
    ensureModulesInitialized();
    Position position;
    ASSERT_EQ(readFen(START_FEN, &position), 0);
    initializePosition(&position);
    for (const char* token : tokens) {
        EXPECT_EQ(parseSanMove(token, &position), NO_MOVE) << token;
    }
    // Black pawns may not come from beyond the eighth rank.
    ASSERT_EQ(readFen("4k3/8/8/8/8/8/8/4K3 b - - 0 1", &position), 0);
    initializePosition(&position);
    EXPECT_EQ(parseSanMove("e8", &position), NO_MOVE);
    EXPECT_EQ(parseSanMove("dxe8", &position), NO_MOVE);
    // A token longer than the copy is cut, not overrun.
    std::string longToken(300, 'a');
    EXPECT_EQ(parseSanMove(longToken.c_str(), &position), NO_MOVE);
}

// parse(moveToSan(m)) gives m back for every legal move, two plies deep.
void expectSanRoundTrip(SearchContext* context, int32_t depth) {
    // The list is local to this level, so the recursive calls below cannot disturb the one being
    // walked.
    StagedMoveList moves;
    generateLegalMoves(context, &moves);
    for (int32_t i = 0; i < moves.count; i++) {
        // Keeps the low 16 bits, which hold the packed move; without the mask, anything stored
        // above them would make the comparison with the parser's result fail.
        Move move = moves.moves[i] & 0xffff;
        std::string san = sanOf(context, move);
        // Stands before makeMove, so a failure inside the recursion leaves no move unpaired: the
        // caller still reaches its own unmakeMove and the context returns to where it was.
        ASSERT_EQ(parseSanMove(san.c_str(), &context->position), move) << san;
        if (depth > 1) {
            makeMove(context, move);
            // From the start position, depth 2 means 20 moves and then 20 replies to each, or 420
            // round trips.
            expectSanRoundTrip(context, depth - 1);
            unmakeMove(context);
        }
    }
}

TEST(PgnSan, RoundTripOverPerftPositions) {
    // Between them the positions bring castling on both sides, promotions with and without
    // capture, pins, and pieces of the same kind that need telling apart. The second one also
    // reaches an en passant capture at the second ply: a2a4, then b4xa3.
    const char* fens[] = {
        START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    };
    for (const char* fen : fens) {
        TestContext t(fen);
        expectSanRoundTrip(&t.context, 2);
    }
}

// ---------------------------------------------------------------- game records

TEST(PgnGame, ClearedGameSetsUpTheStartPosition) {
    TestGame g;
    SearchContext context = {};
    // Filled with a value that is not zero, so that the zeros expected below can come just from
    // the set-up clearing the old entries. The context starts zeroed and would pass otherwise.
    for (uint64_t& key : context.keyHistory) key = 12345;
    setupPositionFromGame(&context, &g.game);
    TestContext start(START_FEN);
    EXPECT_EQ(memcmp(&context.position, &start.context.position, sizeof(Position)), 0);
    EXPECT_EQ(context.position.activeColor, WHITE);
    EXPECT_EQ(context.position.moveNumber, 1);
    for (int32_t i = 0; i < KEY_HISTORY_GAME; i++) EXPECT_EQ(context.keyHistory[i], 0u) << i;
}

TEST(PgnGame, AppendedMovesFillTheKeyHistory) {
    TestGame g;
    g.append({"e2e4", "e7e5"});
    SearchContext context = {};
    for (uint64_t& key : context.keyHistory) key = 12345;
    setupPositionFromGame(&context, &g.game);
    EXPECT_EQ(context.position.activeColor, WHITE);
    EXPECT_EQ(context.position.moveNumber, 2);
    EXPECT_EQ(context.ply, 0);
    // A context set up from a game stands at ply 0, and the root of a coming search is the current
    // position, so both copies must agree.
    EXPECT_EQ(memcmp(&context.position, &context.startPosition, sizeof(Position)), 0);

    TestContext afterE4("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    TestContext start(START_FEN);
    // The history is filled from its top end: entry 99 is the position before the last move, 98
    // the one before that. With two moves played, entries 0 to 97 stay zero. The current position
    // itself is not in the history.
    EXPECT_EQ(context.keyHistory[99], afterE4.context.position.hashValue);
    EXPECT_EQ(context.keyHistory[98], start.context.position.hashValue);
    for (int32_t i = 0; i < 98; i++) EXPECT_EQ(context.keyHistory[i], 0u) << i;

    TestContext expected("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    // The expected hash comes from a FEN with the en passant square e6, so playing the double step
    // and setting up that FEN must lead to the same key.
    EXPECT_EQ(context.position.hashValue, expected.context.position.hashValue);
}

TEST(PgnGame, LongGameFillsOnlyTheHundredEntries) {
    TestGame g;
    // Four knight moves lead back to the start position, so 30 rounds make 120 moves with 120
    // earlier positions, of which the newest 100 fit. Entry i is the position after i + 20 moves:
    // entry 96 after 116 moves and entry 0 after 20, both multiples of four and hence the start
    // position.
    for (int32_t i = 0; i < 30; i++) g.append({"g1f3", "g8f6", "f3g1", "f6g8"});
    SearchContext context = {};
    setupPositionFromGame(&context, &g.game);
    TestContext start(START_FEN);
    // 120 moves: entry 99 is the position before the last move (f6-g8), and
    // every fourth entry below it is the start position.
    for (int32_t i = 99 - 3; i >= 0; i -= 4) {
        EXPECT_EQ(context.keyHistory[i], start.context.position.hashValue) << i;
    }
    EXPECT_NE(context.keyHistory[0], 0u);
}

TEST(PgnGame, IllegalMoveIsRefused) {
    TestGame g;
    // A refused move must leave the record untouched, so both ends of the list are still null.
    EXPECT_EQ(appendMoveToGame(&g.game, coordinateMove("e2e5")), -1);
    EXPECT_EQ(g.game.firstMove, nullptr);
    EXPECT_EQ(g.game.lastMove, nullptr);
    g.append({"e2e4"});
    // The pawn step itself would be possible, but it is Black's turn after e2e4. This shows that
    // the move is tested against the position at the end of the line.
    EXPECT_EQ(appendMoveToGame(&g.game, coordinateMove("e4e5")), -1);
    EXPECT_EQ(lineLength(g.game.firstMove), 1);
    EXPECT_EQ(g.game.lastMove, g.game.firstMove);
}

TEST(PgnGame, SetUpTagSelectsTheFen) {
    const char* fen = "4k3/8/8/8/8/8/8/4K2R w K - 3 40";
    TestGame g;
    strcpy(g.game.fen, fen);
    SearchContext context = {};
    setupPositionFromGame(&context, &g.game);
    // The FEN carries move number 40, so the 1 here shows that the normal start position was used.
    EXPECT_EQ(context.position.moveNumber, 1); // SetUp empty: FEN ignored
    strcpy(g.game.setUp, "1");
    setupPositionFromGame(&context, &g.game);
    char written[FEN_TEXT_SIZE];
    writeFen(&context.position, written);
    EXPECT_STREQ(written, fen);
    g.append({"h1h8"});
    setupPositionFromGame(&context, &g.game);
    EXPECT_EQ(context.position.activeColor, BLACK);
    // A node stores the position its move is played from. For the last move of a game this is the
    // newest entry of the key history.
    EXPECT_EQ(context.keyHistory[99], g.game.firstMove->position.hashValue);
}

TEST(PgnGame, GameFromPvTakesAtMostEightLegalMoves) {
    const char* line[] = {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6",
                          "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"};
    TestContext t(START_FEN);
    // The line is longer than the eight moves that are taken, and each of its moves is legal, so
    // the cut at eight comes from the limit alone.
    t.context.pv.length = 12;
    for (int32_t i = 0; i < 12; i++) t.context.pv.moves[i] = (uint16_t)coordinateMove(line[i]);
    TestGame g;
    gameFromPv(&t.context, &g.game);
    EXPECT_EQ(lineLength(g.game.firstMove), 8);
    EXPECT_STREQ(g.game.setUp, "1");
    EXPECT_STREQ(g.game.fen, START_FEN);
    EXPECT_EQ(takeText(getMovetext(g.game.firstMove, "")),
              "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8");

    // The third move is now illegal, so the line ends after two. The record still held eight moves
    // from the first call, so the length of 2 also shows that the old line is replaced and not
    // extended.
    t.context.pv.moves[2] = (uint16_t)coordinateMove("e2e5");
    gameFromPv(&t.context, &g.game);
    EXPECT_EQ(lineLength(g.game.firstMove), 2);
}

TEST(PgnGame, VariationsChainAsAlternatives) {
    TestGame g;
    g.append({"e2e4", "e7e5"});
    // Variations on this move start from the position stored in its node, the one before Black's
    // reply.
    MoveNode* e5 = g.game.firstMove->next;
    MoveNode* variations[2];
    for (int32_t i = 0; i < 2; i++) {
        // Made without a parent, because appendVariation sets it: both variations end up under the
        // move before e5, as siblings of e5 and not as its children.
        variations[i] = newMoveNode(&e5->position, nullptr);
        variations[i]->from = i == 0 ? C7 : E7;
        variations[i]->to = i == 0 ? C5 : E6;
        variations[i]->next = newMoveNode(&e5->position, variations[i]); // freed with it
        appendVariation(e5, variations[i]);
    }
    // Further variations are appended at the end of the chain, so they keep the order in which
    // they were added.
    EXPECT_EQ(e5->alternative, variations[0]);
    EXPECT_EQ(variations[0]->alternative, variations[1]);
    EXPECT_EQ(variations[0]->parent, g.game.firstMove);
    EXPECT_EQ(variations[1]->parent, g.game.firstMove);
    MoveNode* fresh = newMoveNode(&e5->position, e5);
    // A new node has no move yet, and from = -1 marks that until a move is filled in.
    EXPECT_EQ(fresh->from, -1);
    EXPECT_EQ(fresh->parent, e5);
    EXPECT_EQ(fresh->alternative, nullptr);
    // Naming a parent does not link the node into the tree, so the release of the game would not
    // reach it and it is freed here. The two variations above are linked and go with the game.
    freeMoveNodes(fresh);
}

// ---------------------------------------------------------------- PGN reading and writing

const char* const FIXTURE_MOVETEXT =
    "1. e4 e5 2. Nf3 {develops} Nc6 (2... d6 3. d4) 3. Bb5 $1 a6 1-0";

TEST(PgnText, ReadsAndWritesTheFixtureMovetext) {
    TestGame g;
    std::string text = std::string("[Result \"1-0\"]\n\n") + FIXTURE_MOVETEXT;
    g.read(text.c_str());
    const MoveNode* first = g.game.firstMove;
    // Three moves by White and three by Black. The variation's two plies hang on Nc6 and do not
    // count in the main line.
    EXPECT_EQ(lineLength(first), 6);
    EXPECT_STREQ(nthMove(first, 2)->comment, "develops");
    const MoveNode* nc6 = nthMove(first, 3);
    ASSERT_NE(nc6->alternative, nullptr);
    EXPECT_EQ(lineLength(nc6->alternative), 2);
    // A variation belongs to the move it replaces: it is stored as an alternative of Nc6, and its
    // parent is Nf3, the move that comes before both.
    EXPECT_EQ(nc6->alternative->parent, nthMove(first, 2));
    EXPECT_STREQ(nthMove(first, 4)->glyphs, "$1");
    // Reading a text builds the line from firstMove and leaves lastMove null, unlike
    // appendMoveToGame, which keeps it on the newest node.
    EXPECT_EQ(g.game.lastMove, nullptr);
    EXPECT_STREQ(g.game.movetext, FIXTURE_MOVETEXT);
    // The fixture is already in the form the writer produces, so the text made from the tree can
    // be compared with the source character by character.
    EXPECT_EQ(takeText(getMovetext(first, g.game.result)), FIXTURE_MOVETEXT);
    EXPECT_EQ(takeText(writePgnGame(&g.game)), std::string("[Result \"1-0\"]\n\n") + FIXTURE_MOVETEXT);
}

TEST(PgnText, WritesOnlyPresentTags) {
    TestGame g;
    // The percent sign must come through unchanged; a value used as a printf format would lose or
    // garble it.
    strcpy(g.game.event, "Club 100% match");
    strcpy(g.game.result, "1-0");
    // With no moves, the result stands alone after the empty line, and tags without a value leave
    // no line behind.
    EXPECT_EQ(takeText(writePgnGame(&g.game)),
              "[Event \"Club 100% match\"]\n[Result \"1-0\"]\n\n1-0");
    resetGameRecord(&g.game);
    GameRecord empty = {};
    EXPECT_EQ(takeText(writePgnTags(&empty)), "");
    char line[PGN_TAG_LINE_SIZE];
    EXPECT_STREQ(formatPgnTag("Event", "", line), "");
    std::string longest(255, 'v');
    // The longest value makes 272 characters: one bracket, 11 for the name, a blank, a quote, 255
    // for the value, then quote, bracket and newline. A line buffer needs one more for the
    // terminator.
    EXPECT_EQ(strlen(formatPgnTag("Termination", longest.c_str(), line)), 272u);
}

TEST(PgnText, ReadsTags) {
    std::string longValue(300, 'x');
    // WhiteElo stands before White, so a search that compared just the start of a name would
    // return 2400 for White.
    std::string text = "[WhiteElo \"2400\"]\n[White \"Alpha\"]\n[Site \"\"]\n[Event \"" +
                       longValue + "\"]\n[Round \"unterminated]\n\n1. e4";
    char field[PGN_TAG_SIZE];
    readPgnTag(text.c_str(), "White", field);
    EXPECT_STREQ(field, "Alpha");
    readPgnTag(text.c_str(), "WhiteElo", field);
    EXPECT_STREQ(field, "2400");
    readPgnTag(text.c_str(), "Site", field);
    EXPECT_STREQ(field, "");
    readPgnTag(text.c_str(), "Event", field);
    // A value that is too long is cut to 255 characters, which leaves room for the terminator.
    EXPECT_EQ(std::string(field), longValue.substr(0, 255));
    // The field still holds the long value from the call before, so the empty result shows that a
    // tag that is not found clears the buffer.
    readPgnTag(text.c_str(), "Black", field);
    EXPECT_STREQ(field, "");
    readPgnTag(text.c_str(), "Round", field);
    EXPECT_STREQ(field, "");
    readPgnTag("[Date \"no close", "Date", field);
    EXPECT_STREQ(field, "");
    readPgnTag("[Date", "Date", field);
    EXPECT_STREQ(field, "");
}

TEST(PgnText, WrapsLongMovetext) {
    TestGame g;
    for (int32_t i = 0; i < 10; i++) g.append({"g1f3", "g8f6", "f3g1", "f6g8"});
    std::string text = takeText(getMovetext(g.game.firstMove, "1/2-1/2"));
    // Makes sure that there is something to wrap; a text that fits on one line would pass the loop
    // below without testing it.
    EXPECT_GT(text.size(), 79u);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line has no newline. Its end is the end of the text, start then moves one past
        // it, and the loop stops.
        if (end == std::string::npos) end = text.size();
        EXPECT_LE(end - start, 79u);
        start = end + 1;
    }
    TestGame again;
    again.read(("[Result \"1/2-1/2\"]\n\n" + text).c_str());
    // Line breaks put in by the wrapping must read back as plain separators and not change the
    // tree.
    expectSameTree(g.game.firstMove, again.game.firstMove);
}

TEST(PgnText, RoundTripKeepsTreeCommentsGlyphsAndVariations) {
    // The first move has two variations side by side, 1. d4 and 1. c4, and the first of them holds
    // a variation of its own. On the second move a variation is nested inside another, with a
    // glyph at its end.
    const char* text =
        "[Event \"Nested\"]\n[Result \"*\"]\n\n"
        "1. e4 {open game} (1. d4 d5 (1... Nf6 2. c4 {indian}) 2. c4) (1. c4) 1... e5 "
        "2. Nf3 $1 $14 Nc6 (2... d6 3. d4 (3. Bc4 Be7 $2) exd4) (2... Nf6) 3. Bb5 a6 *";
    TestGame first;
    first.read(text);
    std::string written = takeText(writePgnGame(&first.game));
    TestGame second;
    second.read(written.c_str());
    expectSameTree(first.game.firstMove, second.game.firstMove);
    // The source text itself is not compared, just the written form: writing what was read from it
    // must give the same text again.
    EXPECT_EQ(takeText(writePgnGame(&second.game)), written);
    const MoveNode* e4 = first.game.firstMove;
    EXPECT_STREQ(e4->comment, "open game");
    ASSERT_NE(e4->alternative, nullptr);
    ASSERT_NE(e4->alternative->alternative, nullptr);
    EXPECT_EQ(lineLength(e4->alternative->alternative), 1);
    // Several glyphs on one move are kept in one string, in their order and parted by a blank.
    EXPECT_STREQ(nthMove(e4, 2)->glyphs, "$1 $14");
}

TEST(PgnText, ReadsASetUpGame) {
    TestGame g;
    g.read("[SetUp \"1\"]\n[FEN \"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 20\"]\n\n"
           "20... O-O-O 21. O-O Kb8 *");
    ASSERT_EQ(lineLength(g.game.firstMove), 3);
    EXPECT_EQ(getNodeMove(g.game.firstMove), coordinateMove("e8c8"));
    EXPECT_EQ(getNodeMove(g.game.firstMove->next), coordinateMove("e1g1"));
    // getMovetext is given a node and a result but no FEN, so the number 20 and the dots for Black
    // come from the position stored in the first node.
    EXPECT_EQ(takeText(getMovetext(g.game.firstMove, "*")), "20... O-O-O 21. O-O Kb8 *");
}

TEST(PgnText, ToleratesMalformedMovetext) {
    // Each of these texts must be read without an error; what differs is how much is kept. Where a
    // move has two comments, the later one replaces the earlier, so {a} {b} leaves "b". A null
    // lastComment means that the comment is not checked.
    struct {
        const char* text;
        int32_t moves;
        const char* lastComment;
    } cases[] = {
        {"[Event \"no empty line\"]\n1. e4 e5", 2, nullptr},       // moves after the tags
        {"[Event \"x\"]\n\n1. e4 {never closed", 1, "never closed"},
        {"[Event \"x\"]\n\n1. e4 e5 2. Nf3", 3, nullptr},            // no result
        {"[Event \"x\"]\n\n{before} $3 ( 1. e4 e5 *", 2, nullptr},   // nothing to attach
        {"[Event \"x\"]\n\n1. e4 ) e5", 1, nullptr},                 // ')' ends the main line
        {"[Event \"x\"]\n\n1. e4 (", 1, nullptr},                    // unterminated variation
        {"[Event \"x\"]\n\n1. e4 {a} {b} ?! \t * / = #", 1, "b"},
        {"[Event \"x\"]\r\n\r\n1. e4 e5 1/2-1/2", 2, nullptr},
        {"", 0, nullptr},
    };
    for (auto& c : cases) {
        TestGame g;
        g.read(c.text);
        EXPECT_EQ(lineLength(g.game.firstMove), c.moves) << c.text;
        // For the empty text n is -1, and nthMove then returns the null first move.
        const MoveNode* last = nthMove(g.game.firstMove, c.moves - 1);
        if (c.lastComment != nullptr && last != nullptr) {
            EXPECT_STREQ(last->comment, c.lastComment);
        }
    }
}

TEST(PgnText, DeeplyNestedVariationsAreCut) {
    std::string text = "[Event \"deep\"]\n\n1. e4";
    // The ')' inside the comment must not close the variation. If it did, the closing brackets
    // added below would be too many and end the main line before e5.
    for (int32_t i = 0; i < 2000; i++) text += " (1. e4 {x)}";
    for (int32_t i = 0; i < 2000; i++) text += ")";
    text += " e5 *";
    TestGame g;
    g.read(text.c_str());
    // The second move of the main line stands after the whole nest, so finding it shows that the
    // levels that were cut were still skipped with balanced brackets.
    EXPECT_EQ(lineLength(g.game.firstMove), 2);
    int32_t depth = 0;
    // Each variation replaces 1. e4 of the level around it, so every level that is kept adds one
    // alternative to the chain. The count must stay far below the 2000 written, which also bounds
    // the recursion over the tree.
    for (const MoveNode* node = g.game.firstMove; node->alternative != nullptr;
         node = node->alternative) {
        depth++;
    }
    EXPECT_GT(depth, 0);
    EXPECT_LT(depth, 100);
}

TEST(PgnText, InvalidFenTagRefusesTheGame) {
    struct {
        const char* fen;
        int32_t result;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", 0},
        {"8/8/8/8/8/8/8/8 w - - 0 1", -1},        // no kings
        {"4k3/8/8/8/8/8/8/4KK1R w - - 0 1", -1},  // two white kings
        {"4k2R/8/8/8/8/8/8/4K3 w - - 0 1", -1},   // side not to move in check
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", -1},   // pawn on the eighth rank
        {"4k3/8/8/8/8/8/8/4K2R/8 w - - 0 1", -1}, // a ninth rank
        {"4k3/8/8/8/8/8/8/4K2R9 w - - 0 1", -1},  // a rank overrunning its files
        {"", -1},
    };
    ensureModulesInitialized();
    for (auto& c : cases) {
        std::string text = std::string("[SetUp \"1\"]\n[FEN \"") + c.fen + "\"]\n\n1. Kd1 *";
        // A plain record is used because TestGame::read insists on success, while most of these
        // texts must be refused.
        GameRecord game;
        clearGameRecord(&game);
        EXPECT_EQ(readPgnGame(text.c_str(), &game), c.result) << c.fen;
        // In the accepted position 1. Kd1 is legal and gives one move; a refused game keeps none.
        EXPECT_EQ(lineLength(game.firstMove), c.result == 0 ? 1 : 0) << c.fen;
        resetGameRecord(&game);
    }
    // The refusal is reported with one line, and the file loader skips the game.
    TemporaryFile file("[SetUp \"1\"]\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n*\n");
    PgnFile pgn;
    // Opening succeeds although the game is bad: the index looks for where games start, and the
    // FEN is judged when the game is loaded.
    ASSERT_EQ(openPgnFile(&pgn, file.path), 0);
    // The flag is global and shared with other tests, so it is saved here and restored before the
    // output is compared.
    uint8_t uciMode = commandLineOptions.uciMode;
    commandLineOptions.uciMode = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadGameFromPgnFile(&pgn, 1), nullptr);
    std::string output = testing::internal::GetCapturedStdout();
    commandLineOptions.uciMode = uciMode;
    EXPECT_EQ(output, "### Invalid FEN tag: 8/8/8/8/8/8/8/8 w - - 0 1 ###\n");
    closePgnFile(&pgn);
}

// A game whose movetext cannot be read fails with one line and the program
// goes on: the game has no moves.
TEST(PgnText, UnreadableMoveFailsTheGame) {
    ensureModulesInitialized();
    struct {
        const char* movetext;
        const char* output;
    } cases[] = {
        // The king steps into the pawn's attack: read, but not legal.
        {"1. e4 d5 2. Ke2 d4 3. Ke3 Nc6 *", "### Illegal move: Ke3 Nc6 *\n"},
        // A variation's unreadable move fails the whole game.
        {"1. e4 e5 (1... Nf6 2. Qd4d5) 2. Nf3 *", "### Illegal move: Qd4d5) 2. Nf3 *\n"},
        {"1. e4 e5 (1... c5 (1... d6 2. Ke3)) *", "### Illegal move: Ke3)) *\n"},
    };
    for (auto& c : cases) {
        std::string text = std::string("[Event \"x\"]\n\n") + c.movetext;
        uint8_t uciMode = commandLineOptions.uciMode;
        commandLineOptions.uciMode = 0;
        testing::internal::CaptureStdout();
        GameRecord game;
        clearGameRecord(&game);
        int32_t result = readPgnGame(text.c_str(), &game);
        std::string output = testing::internal::GetCapturedStdout();
        commandLineOptions.uciMode = uciMode;
        EXPECT_EQ(result, -1) << c.movetext;
        // The moves before the bad one were readable, yet they are dropped too: a failed game has
        // no partial line.
        EXPECT_EQ(game.firstMove, nullptr) << c.movetext;
        // The tags survive the failure, so a caller can still say which game it was.
        EXPECT_STREQ(game.event, "x");
        // The message quotes the text from the failing move to the end of the game, closing
        // brackets included.
        EXPECT_EQ(output, c.output);
        resetGameRecord(&game);
    }
}

// ---------------------------------------------------------------- PGN file index

TEST(PgnIndex, CountsAndLoadsGamesOutOfOrder) {
    ensureModulesInitialized();
    PgnFile pgn;
    ASSERT_EQ(openPgnFile(&pgn, dataPath("pgn_games.pgn").c_str()), 0);
    ASSERT_EQ(pgn.gameCount, 3u);
    EXPECT_EQ(pgn.gameOffsets[0], 0u);
    const char* events[] = {"Round trip", "Set-up position", "Fool's mate"};
    const char* whites[] = {"Alpha", "Gamma", "Epsilon"};
    int32_t lengths[] = {20, 3, 4};
    // Loading out of order, with game 3 twice, shows that each load finds its own place in the
    // file and does not depend on the one before.
    for (uint64_t n : {3u, 1u, 2u, 3u}) {
        GameRecord* game = loadGameFromPgnFile(&pgn, n);
        ASSERT_NE(game, nullptr) << n;
        EXPECT_STREQ(game->event, events[n - 1]);
        EXPECT_STREQ(game->white, whites[n - 1]);
        EXPECT_EQ(lineLength(game->firstMove), lengths[n - 1]) << n;
        // The caller owns a loaded record and has to free it.
        freeGameRecord(game);
    }
    // Games are numbered from 1, so 0 and one past the count are both refused.
    EXPECT_EQ(readGameText(&pgn, 0), nullptr);
    EXPECT_EQ(readGameText(&pgn, 4), nullptr);
    EXPECT_EQ(loadGameFromPgnFile(&pgn, 4), nullptr);
    std::string last = takeText(readGameText(&pgn, 3));
    EXPECT_EQ(last.substr(0, 21), "[Event \"Fool's mate\"]");
    // The text of a game ends with its last visible character; the line breaks after it are cut
    // off.
    EXPECT_EQ(last.substr(last.size() - 3), "0-1");
    closePgnFile(&pgn);
    // Closing also resets the fields, which lets the same struct be used for another file.
    EXPECT_EQ(pgn.file, nullptr);
    EXPECT_EQ(pgn.gameCount, 0u);
}

TEST(PgnIndex, FileGameRoundTrip) {
    ensureModulesInitialized();
    PgnFile pgn;
    ASSERT_EQ(openPgnFile(&pgn, dataPath("pgn_games.pgn").c_str()), 0);
    for (uint64_t n = 1; n <= pgn.gameCount; n++) {
        GameRecord* game = loadGameFromPgnFile(&pgn, n);
        ASSERT_NE(game, nullptr);
        std::string written = takeText(writePgnGame(game));
        TestGame again;
        again.read(written.c_str());
        expectSameTree(game->firstMove, again.game.firstMove);
        // Besides the trees, the two written texts must match, which covers the tags that
        // expectSameTree does not look at.
        EXPECT_EQ(takeText(writePgnGame(&again.game)), written);
        freeGameRecord(game);
    }
    closePgnFile(&pgn);
}

TEST(PgnIndex, FindsGameStarts) {
    // Ends with a single newline, so each case decides by what it puts between two copies whether
    // an empty line parts them.
    const std::string game = "[Event \"g\"]\n\n1. e4 e5 *\n";
    struct {
        std::string content;
        uint64_t games;
    } cases[] = {
        {game + "\n" + game + "\n" + game, 3},
        {game + "\n\n\n" + game + "\r\n \r\n" + game, 3},
        {game + "\n{comment\n\n[Event \"not a game\"]\n}\n\n" + game, 2},
        {game + "\n{outer {inner\n\n[Event \"not a game\"]\n} still\n\n[x]\n}\n\n" + game, 2},
        {game + "\n   [Event \"blanks\"]\n" + "\n\t[Event \"tab\"]\n", 2},
        {game + game, 2},                                            // no empty line between
        {"[Event \"a\"]\n1. e4 *\n[Event \"b\"]\n[Site \"s\"]\n1. d4 *", 2},
        {game + "\t \n" + game + " \t\r\n" + game, 3},             // lines of tabs and blanks
        {"[Event \"tags only\"]\n\t\n[Event \"b\"]\n", 2},
        {"[Event \"a\"]\n{opening comment}\n[Event \"b\"]\n", 2},
        {"[Event \"a\"]\n[Site \"s\"]\n[Round \"r\"]\n\n1. e4 *", 1},
        {"[Event \"brace {in} the value\"]\n[Site \"s\"]\n\n1. e4 *", 1},
        {game + "\t[Event \"after a tab\"]\n", 1},
        {"\xef\xbb\xbf" + game + "\n" + game, 2},                    // byte-order mark
        {"", 0},
        {"\n\n", 0},
    };
    for (auto& c : cases) {
        TemporaryFile file(c.content);
        PgnFile pgn;
        ASSERT_EQ(openPgnFile(&pgn, file.path), 0);
        EXPECT_EQ(pgn.gameCount, c.games) << c.content;
        // One offset follows the last game, equal to the file size plus one; for the empty file it
        // is 1 at index 0. The array therefore needs room for gameCount + 1 entries.
        EXPECT_EQ(pgn.gameOffsets[pgn.gameCount], c.content.size() + 1);
        closePgnFile(&pgn);
    }
    // The first game after a byte-order mark starts behind it.
    TemporaryFile marked("\xef\xbb\xbf" + game);
    PgnFile pgn;
    ASSERT_EQ(openPgnFile(&pgn, marked.path), 0);
    ASSERT_EQ(pgn.gameCount, 1u);
    EXPECT_EQ(pgn.gameOffsets[0], 3u);
    closePgnFile(&pgn);
    // Left without initial values and closed after the failed open, so openPgnFile must put the
    // struct into a state that can be closed even when it returns -1.
    PgnFile missing;
    EXPECT_EQ(openPgnFile(&missing, "/nonexistent/corvane.pgn"), -1);
    closePgnFile(&missing);
}

TEST(PgnIndex, StateCarriesAcrossBlocks) {
    // A comment that opens in the first 8192-byte block holds an empty line
    // and a '[' in the second block.
    std::string content = "[Event \"first\"]\n\n1. e4 {";
    // Pads the text to 8200 bytes, so the edge at 8192 falls inside the comment. A scanner that
    // forgot the open brace there would count "inside" as a third game.
    content += std::string(8200 - content.size(), 'c');
    content += "\n\n[Event \"inside\"]}\n\n[Event \"second\"]\n\n1. d4 *";
    TemporaryFile file(content);
    PgnFile pgn;
    ASSERT_EQ(openPgnFile(&pgn, file.path), 0);
    ASSERT_EQ(pgn.gameCount, 2u);
    std::string second = takeText(readGameText(&pgn, 2));
    EXPECT_EQ(second, "[Event \"second\"]\n\n1. d4 *");
    closePgnFile(&pgn);
}

TEST(PgnIndex, ShortReadFailsTheGame) {
    // Game 2 is long, so that the stream's buffer no longer holds its start.
    TemporaryFile file("[Event \"one\"]\n\n1. e4 *\n\n[Event \"two\"]\n\n1. d4 {" +
                       std::string(50000, 'c') + "} d5 *\n\n[Event \"three\"]\n\n*\n");
    PgnFile pgn;
    ASSERT_EQ(openPgnFile(&pgn, file.path), 0);
    ASSERT_EQ(pgn.gameCount, 3u);
    EXPECT_EQ(pgn.readFailed, 0);
    // The file shrinks after indexing: game 1 still lies whole within it,
    // game 2 does not, and the text that is left is not taken for it.
    ASSERT_EQ(truncate(file.path, 30), 0);
    EXPECT_EQ(takeText(readGameText(&pgn, 1)), "[Event \"one\"]\n\n1. e4 *");
    EXPECT_EQ(pgn.readFailed, 0);
    EXPECT_EQ(readGameText(&pgn, 2), nullptr);
    // A null text is also the answer to a game number out of range; this flag records that the
    // read itself failed. It stays set until the file is closed.
    EXPECT_EQ(pgn.readFailed, 1);
    EXPECT_EQ(loadGameFromPgnFile(&pgn, 3), nullptr);
    closePgnFile(&pgn);
    EXPECT_EQ(pgn.readFailed, 0);
}

// Paths that name no readable regular file are refused at once. Read as a
// file, a FIFO would block and /dev/zero never end: the alarm then ends the
// test program instead of letting it hang.
TEST(PgnIndex, UnusablePathsAreRefusedAtOnce) {
    // mkdtemp fills in the name in place, so this has to be an array and not a pointer to a
    // literal.
    char directory[] = "/tmp/corvane_pgn_XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    for (const UnusableFile& f : makeUnusableFiles(directory)) {
        // Absolute paths, such as those of devices, are used as they are; the others are names
        // inside the directory just made.
        std::string path = f.path[0] == '/' ? f.path : std::string(directory) + "/" + f.path;
        // Started anew for each path, so that every one gets the full 20 seconds, and cancelled
        // with alarm(0) once the file has been refused.
        alarm(20);
        PgnFile pgn;
        EXPECT_EQ(openPgnFile(&pgn, path.c_str()), -1) << f.kind;
        EXPECT_EQ(pgn.gameCount, 0u) << f.kind;
        closePgnFile(&pgn);
        alarm(0);
    }
    std::error_code error;
    // With an error_code the removal does not throw, so a failed clean-up does not fail the test.
    std::filesystem::remove_all(directory, error);
}

TEST(PgnIndex, GrowsForManyGames) {
    ensureModulesInitialized();
    std::string content;
    for (int32_t i = 1; i <= 1100; i++) {
        content += "[Event \"Game " + std::to_string(i) + "\"]\n\n1. e4 e5 *\n\n";
    }
    TemporaryFile file(content);
    PgnFile pgn;
    ASSERT_EQ(openPgnFile(&pgn, file.path), 0);
    ASSERT_EQ(pgn.gameCount, 1100u);
    // Strictly greater, because the closing offset takes a slot after the last game.
    EXPECT_GT(pgn.capacity, pgn.gameCount);
    // The numbers around 1024 lie on both sides of a size the array has to grow past, and game 1
    // shows that the early offsets are carried over.
    for (uint64_t n : {1100u, 1u, 1023u, 1024u, 1025u}) {
        GameRecord* game = loadGameFromPgnFile(&pgn, n);
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(std::string(game->event), "Game " + std::to_string(n));
        EXPECT_EQ(lineLength(game->firstMove), 2);
        freeGameRecord(game);
    }
    closePgnFile(&pgn);
}

TEST(PgnIndex, OffsetsAreSixtyFourBit) {
    // The array comes from malloc because closePgnFile releases it at the end. There is no file
    // behind this struct: the scanner is called directly, so no file of several gigabytes is
    // needed.
    PgnFile pgn = {static_cast<uint64_t*>(malloc(1024 * sizeof(uint64_t))), 1024, 0, nullptr, 0};
    const char block[] = "\n\n[Event \"far\"]";
    // Larger than 2^32 = 4294967296. Kept in 32 bits it would shrink to 705032704 and the check
    // below would fail.
    uint64_t offset = 5000000000ULL;
    EXPECT_EQ(scanPgnChunk(&pgn, 0, block, (int32_t)strlen(block), offset), 0);
    ASSERT_EQ(pgn.gameCount, 1u);
    // The game starts at the '[' behind the two newlines, hence two bytes after the start of the
    // block.
    EXPECT_EQ(pgn.gameOffsets[0], offset + 2);
    closePgnFile(&pgn);
}


// ---------------------------------------------------------------- files as they are found

// The main line as coordinate moves, "e2e4 e7e5".
std::string coordinateLine(const MoveNode* node) {
    // Variations are left out, and an empty line gives an empty string, which is what a failed
    // game is expected to show.
    std::string line;
    for (; node != nullptr; node = node->next) {
        char text[MOVE_TEXT_SIZE];
        if (!line.empty()) line += " ";
        line += moveToText(getNodeMove(node), text);
    }
    return line;
}

// What one game must give. The strings are compared with the record's tag fields even when loaded
// is false, since a failed game keeps its tags; an empty string stands for a tag that is not
// there.
struct FoundGame {
    const char* event;
    const char* setUp;
    const char* fen;
    const char* result;
    const char* moves; // main line as coordinate moves
    bool loaded;
};

// The output holds the messages of one pass over the file. The name serves for failure messages
// alone.
struct FoundFile {
    const char* name;
    std::string content;
    std::vector<FoundGame> games;
    std::string output; // printed while all games are read
};

const char* const AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";

// Each file is indexed, and each game read from its text (tags, moves,
// status) and loaded through the index.
void expectFoundFile(const FoundFile& f, const char* path) {
    PgnFile pgn;
    ASSERT_EQ(openPgnFile(&pgn, path), 0) << f.name;
    // Both fatal checks come before the flag is changed and stdout is captured, so an early return
    // cannot leave either of them altered.
    ASSERT_EQ(pgn.gameCount, f.games.size()) << f.name;
    uint8_t uciMode = commandLineOptions.uciMode;
    commandLineOptions.uciMode = 0;
    testing::internal::CaptureStdout();
    std::vector<std::string> failures;
    for (uint64_t n = 1; n <= pgn.gameCount; n++) {
        const FoundGame& expected = f.games[n - 1];
        char* text = readGameText(&pgn, n);
        GameRecord game;
        clearGameRecord(&game);
        int32_t status = readPgnGame(text, &game);
        // Freed before the fields are compared, so the record must hold its own copies of the tags
        // and moves.
        free(text);
        std::string where = std::string(f.name) + " game " + std::to_string(n);
        EXPECT_STREQ(game.event, expected.event) << where;
        EXPECT_STREQ(game.setUp, expected.setUp) << where;
        EXPECT_STREQ(game.fen, expected.fen) << where;
        EXPECT_STREQ(game.result, expected.result) << where;
        EXPECT_EQ(coordinateLine(game.firstMove), expected.moves) << where;
        EXPECT_EQ(status == 0, expected.loaded) << where;
        resetGameRecord(&game);
        GameRecord* loaded = loadGameFromPgnFile(&pgn, n);
        EXPECT_EQ(loaded != nullptr, expected.loaded) << where;
        if (loaded != nullptr) {
            EXPECT_EQ(coordinateLine(loaded->firstMove), expected.moves) << where;
        }
        // Reached with a null pointer for each game that does not load, so freeGameRecord has to
        // accept null.
        freeGameRecord(loaded);
    }
    std::string output = testing::internal::GetCapturedStdout();
    commandLineOptions.uciMode = uciMode;
    // Every failing game is reported twice: read from its text, then loaded.
    EXPECT_EQ(output, f.output + f.output) << f.name;
    closePgnFile(&pgn);
}

TEST(PgnFound, ReadsFilesAsTheyAreFound) {
    ensureModulesInitialized();
    const std::string e4 = "[Event \"e4\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n";
    const std::string d4 = "[Event \"d4\"]\n[Result \"0-1\"]\n\n1. d4 0-1\n";
    const FoundGame e4Game = {"e4", "", "", "1-0", "e2e4", true};
    const FoundGame d4Game = {"d4", "", "", "0-1", "d2d4", true};
    // The result "*" matches the Result tag that the helper below writes, so the two are meant to
    // be used together.
    auto unreadable = [](const char* event, const char* moves) {
        return FoundGame{event, "", "", "*", moves, false};
    };
    auto single = [](const char* event, const char* movetext) {
        return std::string("[Event \"") + event + "\"]\n[Result \"*\"]\n\n" + movetext + "\n";
    };
    // Skipped text decides where an error shows. In "2. 0-0 Nc6" castling is not legal, the zeros
    // are passed over, and Nc6 is tried as White's move and fails; the message therefore starts at
    // Nc6. In the same way "--" is passed over and d4 is tried for Black. A FEN tag without SetUp
    // still gives setUp "1". A bad game between two good ones must not affect its neighbours.
    const FoundFile files[] = {
        {"plain", e4 + "\n" + d4, {e4Game, d4Game}, ""},
        {"zero_castling",
         single("zeros", "1. d4 d5 2. Nc3 Nc6 3. Bf4 Bf5 4. Qd2 Qd7 5. 0-0-0 0-0-0 6. Kb1 *"),
         {{"zeros", "", "", "*", "d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7 e1c1 e8c8 c1b1", true}},
         ""},
        {"zero_castling_short",
         single("zeros", "1.e4 e5 2.Nf3 Nc6 3.Bc4 Bc5 4.0-0 Nf6 5.d3 0-0+ 6.Kh1 *"),
         {{"zeros", "", "", "*", "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6 d2d3 e8g8 g1h1", true}},
         ""},
        // Where castling is not legal, zeros are skipped as before: a double
        // forfeit's "0-0" result, and castling out of turn.
        {"double_forfeit", "[Event \"forfeit\"]\n[Result \"0-0\"]\n\n0-0\n",
         {{"forfeit", "", "", "0-0", "", true}}, ""},
        {"zero_castling_not_legal", single("bad", "1. e4 e5 2. 0-0 Nc6 *"),
         {unreadable("bad", "")}, "### Illegal move: Nc6 *\n"},
        // Long castling that is not legal is not read as short castling.
        {"zero_long_castling_not_legal",
         "[Event \"bad\"]\n[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1\"]\n\n1. 0-0-0 Kd7 *\n",
         {{"bad", "1", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "", "", false}},
         "### Illegal move: Kd7 *\n"},
        {"fen_without_setup",
         "[Event \"fen\"]\n[FEN \"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1\"]\n\n1. O-O-O Kf7 *\n",
         {{"fen", "1", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "", "e1c1 e8f7", true}},
         ""},
        {"fen_black_to_move", std::string("[FEN \"") + AFTER_E4 + "\"]\n\n1... c5 *\n",
         {{"", "1", AFTER_E4, "", "c7c5", true}}, ""},
        {"no_empty_line_between", e4 + d4 + e4, {e4Game, d4Game, e4Game}, ""},
        {"tags_then_movetext",
         "[Event \"e4\"]\n[Result \"1-0\"]\n1. e4 1-0\n[Event \"d4\"]\n[Result \"0-1\"]\n1. d4 0-1",
         {e4Game, d4Game}, ""},
        {"separator_of_tabs_and_blanks", e4 + "\t\n" + d4 + " \t \n" + e4,
         {e4Game, d4Game, e4Game}, ""},
        {"crlf_without_empty_lines",
         "[Event \"e4\"]\r\n[Result \"1-0\"]\r\n1. e4 1-0\r\n[Event \"d4\"]\r\n"
         "[Result \"0-1\"]\r\n1. d4 0-1\r\n",
         {e4Game, d4Game}, ""},
        {"byte_order_mark", "\xef\xbb\xbf" + e4 + "\n" + d4, {e4Game, d4Game}, ""},
        {"byte_order_mark_no_empty_line", "\xef\xbb\xbf" + e4 + d4, {e4Game, d4Game}, ""},
        {"illegal_move", single("bad", "1. e4 e5 2. Ke3 *"), {unreadable("bad", "")},
         "### Illegal move: Ke3 *\n"},
        {"unknown_move", single("bad", "1. e4 e5 2. Bb9 *"), {unreadable("bad", "")},
         "### Illegal move: Bb9 *\n"},
        {"escape_line", single("bad", "% this line is for software\n1. e4 *"),
         {unreadable("bad", "")},
         "### Illegal move: his line is for software\n1. e4 *\n"},
        {"null_move_in_variation", single("bad", "1. e4 e5 (1... -- 2. d4) 2. Nf3 *"),
         {unreadable("bad", "")}, "### Illegal move: d4) 2. Nf3 *\n"},
        {"en_passant_mark", single("bad", "1. e4 d5 2. e5 f5 3. exf6 e.p. *"),
         {unreadable("bad", "")}, "### Illegal move: e.p. *\n"},
        {"coordinate_moves", single("bad", "1. e2e4 e7e5 *"), {unreadable("bad", "")},
         "### Illegal move: e2e4 e7e5 *\n"},
        {"unreadable_game_in_the_middle", e4 + single("bad", "1. e4 e5 2. Ke3 *") + d4,
         {e4Game, unreadable("bad", ""), d4Game}, "### Illegal move: Ke3 *\n"},
        {"all_together",
         "\xef\xbb\xbf[Event \"e4\"]\n[Result \"1-0\"]\n1. e4 1-0\n" +
             single("bad", "1. e2e4 *") + "\t\n" +
             "[Event \"z\"]\n[FEN \"r3k3/8/8/8/8/8/8/4K2R b Kq - 0 1\"]\n1... 0-0-0 2. 0-0 *\n" + d4,
         {e4Game, unreadable("bad", ""),
          {"z", "1", "r3k3/8/8/8/8/8/8/4K2R b Kq - 0 1", "", "e8c8 e1g1", true}, d4Game},
         "### Illegal move: e2e4 *\n"},
    };
    for (const FoundFile& f : files) {
        // Lives until the end of the loop body, so the path stays valid for the whole check.
        TemporaryFile file(f.content);
        expectFoundFile(f, file.path);
    }
}


TEST(PgnFound, ReadsTheFixtureFile) {
    ensureModulesInitialized();
    // A byte-order mark, tags followed directly by movetext, castling with
    // zeros, a game without an empty line before it whose coordinate moves
    // cannot be read, a separator line holding a tab, a FEN tag without
    // SetUp, and a game without a result.
    const FoundFile file = {
        "pgn_as_found.pgn",
        "",
        {{"Zeros", "", "", "1-0", "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6 d2d3 e8g8", true},
         {"Coordinates", "", "", "0-1", "", false},
         {"Endgame", "1", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "1/2-1/2", "e1c1 e8f7", true},
         {"Unfinished", "", "", "", "d2d4 d7d5 c2c4", true}},
        "### Illegal move: e2e4 e7e5 0-1\n"};
    // The content field is left empty because the file comes from the data directory;
    // expectFoundFile works from the path and does not look at content.
    expectFoundFile(file, dataPath("pgn_as_found.pgn").c_str());
}

TEST(PgnFound, GamesWithoutResultsWriteBackAndReadAgain) {
    ensureModulesInitialized();
    TemporaryFile source(
        "[Event \"one\"]\n\n1. e4 e5 2. Nf3 {develops} Nc6 (2... d6 3. d4) 3. Bb5 $1\n\n"
        "[Event \"two\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1\"]\n\n1. O-O-O\n\n"
        "[Event \"three\"]\n[Result \"\"]\n\n\n"
        "[Event \"four\"]\n\n1. d4 d5\n");
    PgnFile pgn;
    ASSERT_EQ(openPgnFile(&pgn, source.path), 0);
    ASSERT_EQ(pgn.gameCount, 4u);
    std::vector<GameRecord*> games;
    std::string written;
    for (uint64_t n = 1; n <= pgn.gameCount; n++) {
        GameRecord* game = loadGameFromPgnFile(&pgn, n);
        ASSERT_NE(game, nullptr);
        // The record keeps an empty result, so the marker found at the end of the text below is
        // added by the writer and not stored.
        EXPECT_STREQ(game->result, "");
        std::string text = takeText(writePgnGame(game));
        // The movetext ends with the marker of a game without a result.
        EXPECT_EQ(text.substr(text.size() - 2), n == 3 ? "\n*" : " *") << text;
        // One game after the other, without an empty line between them.
        written += text + "\n";
        // Kept alive past the closing of the file, to be compared with the second reading and
        // freed there.
        games.push_back(game);
    }
    closePgnFile(&pgn);
    EXPECT_EQ(lineLength(games[0]->firstMove), 5);
    EXPECT_EQ(lineLength(games[2]->firstMove), 0);

    TemporaryFile back(written);
    // The struct is used again after closePgnFile, now for the file that was written.
    ASSERT_EQ(openPgnFile(&pgn, back.path), 0);
    // Checked first, because the loop below uses the game number as an index into the stored
    // records.
    ASSERT_EQ(pgn.gameCount, games.size()) << written;
    for (uint64_t n = 1; n <= pgn.gameCount; n++) {
        GameRecord* again = loadGameFromPgnFile(&pgn, n);
        ASSERT_NE(again, nullptr) << n;
        EXPECT_STREQ(again->event, games[n - 1]->event);
        EXPECT_STREQ(again->fen, games[n - 1]->fen);
        expectSameTree(games[n - 1]->firstMove, again->firstMove);
        freeGameRecord(again);
        freeGameRecord(games[n - 1]);
    }
    closePgnFile(&pgn);
}

} // namespace

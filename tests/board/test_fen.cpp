/*
 * Tests the reading and writing of FEN text, the one-line notation for a chess position. Most
 * cases push a text through readFen and writeFen and compare the result with the expected
 * spelling, so one comparison covers both directions. Others look at the fields directly, demand
 * -1 for malformed text, or watch memory around the position for stray writes. Reading and
 * checking are separate steps: readFen accepts fields that contradict the board, and
 * initializePosition, called afterwards, removes them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/fen.h"
#include "board/position.h"
#include "tests/support.h"

namespace {

// Reads the text from a heap copy of exactly its length, so that the
// sanitizer build catches any read past the terminating zero.
int32_t readExact(const char* text, Position* position) {
    // The + 1 copies the terminating zero too, which the reader needs to find the end of the text.
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    return readFen(copy.data(), position);
}

std::string roundTrip(const char* text) {
    Position position;
    // The filler makes a field that readFen failed to set show up as nonsense in the written text
    // instead of passing as zero.
    std::memset(&position, 0x5a, sizeof position);
    // This has to be EXPECT, not ASSERT, because the fatal form cannot be used in a function that
    // returns a value.
    EXPECT_EQ(readExact(text, &position), 0) << text;
    char out[FEN_TEXT_SIZE];
    writeFen(&position, out);
    return out;
}

TEST(Fen, LetterTables) {
    initFenTables();
    // The order mirrors the piece codes, which run without gaps and alternate white and black
    // within each type: index 3 is 'r', so WHITE_KING + 3 is the black rook.
    const char* letters = "KkRrNnBbPpQq";
    for (int32_t code = WHITE_KING; code <= BLACK_QUEEN; code++) {
        char letter = letters[code - WHITE_KING];
        EXPECT_EQ(fenPieceLetter[code], letter);
        EXPECT_EQ(fenPieceCode[static_cast<unsigned char>(letter)], code);
    }
    int32_t pieceLetters = 0;
    for (int32_t c = 0; c < 256; c++) {
        // Adds 1 for each byte that maps to a piece. The total of 12 proves that no byte besides
        // the tested letters has a code.
        pieceLetters += fenPieceCode[c] != 0;
    }
    EXPECT_EQ(pieceLetters, 12);
    EXPECT_EQ(fenPieceCode['x'], 0);
    EXPECT_EQ(fenPieceCode[0xd0], 0);
}

TEST(Fen, RoundTrips) {
    // These texts are already in the writer's own form, so they must come back unchanged. They
    // include both counters at their upper limits, 1000 and 100000, and a board without kings,
    // which the reader does not object to.
    const char* texts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rn3rk1/pbppq1pp/1p2pb2/4N2Q/3PN3/3B4/PPP2PPP/R3K2R w KQ - 4 11",
        "8/8/1R5p/q5pk/PR3pP1/7P/8/7K b - g3 0 1",
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
        "rnbqkbnr/pp1ppppp/8/2pP4/8/8/PPP1PPPP/RNBQKBNR w Kq c6 0 3",
        "r3k2r/8/8/8/8/8/8/R3K3 w Qk - 17 40",
        "4k3/8/8/8/8/8/8/4K2R b K - 1000 100000",
        "8/8/8/8/8/8/8/8 w - - 0 1",
    };
    for (const char* text : texts) {
        EXPECT_EQ(roundTrip(text), text);
    }
}

TEST(Fen, ReadsFields) {
    Position position;
    ASSERT_EQ(readExact("r3k2r/8/8/3pP3/8/8/8/R3K3 w Qk d6 7 40", &position), 0);
    EXPECT_EQ(position.piece[A8], BLACK_ROOK);
    EXPECT_EQ(position.piece[E8], BLACK_KING);
    EXPECT_EQ(position.piece[H8], BLACK_ROOK);
    EXPECT_EQ(position.piece[D5], BLACK_PAWN);
    EXPECT_EQ(position.piece[E5], WHITE_PAWN);
    EXPECT_EQ(position.piece[A1], WHITE_ROOK);
    EXPECT_EQ(position.piece[E1], WHITE_KING);
    EXPECT_EQ(position.piece[H1], NO_PIECE);
    int32_t men = 0;
    for (int32_t square = A1; square <= H8; square++) {
        men += position.piece[square] != NO_PIECE;
    }
    // Seven men in all confirms that the squares not tested by name are empty.
    EXPECT_EQ(men, 7);
    EXPECT_EQ(position.activeColor, WHITE);
    EXPECT_EQ(position.castlingRights, CASTLE_WHITE_LONG | CASTLE_BLACK_SHORT);
    EXPECT_EQ(position.enPassantSquare, D6);
    EXPECT_EQ(position.halfMoveClock, 7);
    EXPECT_EQ(position.moveNumber, 40);
}

// Text accepted with a normalised reading: blanks, "-" in the castling
// field, a move number that is not a number, and clamped counters.
TEST(Fen, NormalisedReadings) {
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"8/8/8/8/8/8/8/8   w   -   -   0   1", "8/8/8/8/8/8/8/8 w - - 0 1"},
        {"8/8/8/8/8/8/8/8 b KQ-k - 0 1", "8/8/8/8/8/8/8/8 b k - 0 1"},
        {"8/8/8/8/8/8/8/8 w qkQK - 0 1", "8/8/8/8/8/8/8/8 w KQkq - 0 1"},
        {"8/8/8/8/8/8/8/8 w - - 0 x", "8/8/8/8/8/8/8/8 w - - 0 1"},
        {"8/8/8/8/8/8/8/8 w - - 0 ", "8/8/8/8/8/8/8/8 w - - 0 1"},
        {"8/8/8/8/8/8/8/8 w - - 0 0", "8/8/8/8/8/8/8/8 w - - 0 1"},
        {"8/8/8/8/8/8/8/8 w - - 0 -5", "8/8/8/8/8/8/8/8 w - - 0 1"},
        {"8/8/8/8/8/8/8/8 w - - 0 12abc", "8/8/8/8/8/8/8/8 w - - 0 12"},
        {"8/8/8/8/8/8/8/8 w - - 1001 100001", "8/8/8/8/8/8/8/8 w - - 1000 100000"},
        {"8/8/8/8/8/8/8/8 w - - 2000000000 1", "8/8/8/8/8/8/8/8 w - - 1000 1"},
        {"8/8/8/8/8/8/8/8 w - - 99999999999999999999999 99999999999999999999999",
         "8/8/8/8/8/8/8/8 w - - 1000 100000"},
        {"8/8/8/8/8/8/8/8 w - - 007 0042", "8/8/8/8/8/8/8/8 w - - 7 42"},
        {"4k3/8/8/8/8/8/8/4K3 w - e6 0 1 trailing words", "4k3/8/8/8/8/8/8/4K3 w - e6 0 1"},
        {"7/8/8/8/8/8/8/4K w - - 0 1", "8/8/8/8/8/8/8/4K3 w - - 0 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundTrip(c.text), c.written) << c.text;
    }
}

TEST(Fen, RefusesMalformedText) {
    // A rank may not exceed eight files however the sum is made up: "44p" is 4 + 4 + 1 = 9. An
    // en-passant square must be on the third or sixth rank. Texts that break off early also check,
    // through the exact-length copy, that the reader stops at the terminator, and the 0xff byte is
    // negative where char is signed.
    const char* texts[] = {
        "",
        "garbage",
        "8/8/8/8/8/8/8/8",
        "8/8/8/8/8/8/8 w - - 0 1",               // six "/"
        "8/8/8/8/8/8/8/8/8 w - - 0 1",           // an eighth "/"
        "8/8/8/8/8/8/8/8/ w - - 0 1",
        "8/8/8/8/8/8/8/8/pppppppp w - - 0 1",    // men below rank 1
        "9/8/8/8/8/8/8/8 w - - 0 1",
        "08/8/8/8/8/8/8/8 w - - 0 1",
        "ppppppppp/8/8/8/8/8/8/8 w - - 0 1",     // nine men in a rank
        "7k1/8/8/8/8/8/8/8 w - - 0 1",
        "44p/8/8/8/8/8/8/8 w - - 0 1",
        "8/8/8/8/8/8/8/7K2 w - - 0 1",           // overrun on the last rank
        "8/8/8/8/8/8/8/88 w - - 0 1",
        "8/8/8/8/8/8/8/8 x - - 0 1",
        "8/8/8/8/8/8/8/8 W - - 0 1",
        "8/8/8/8/8/8/8/8 w",
        "8/8/8/8/8/8/8/8 w ",
        "8/8/8/8/8/8/8/8 w KQx - 0 1",
        "8/8/8/8/8/8/8/8 w -",                   // ends after the castling field
        "8/8/8/8/8/8/8/8 w - ",
        "8/8/8/8/8/8/8/8 w\t- - 0 1",            // a tab does not separate
        "8/8/8/8/8/8/8/8 w - e4 0 1",
        "8/8/8/8/8/8/8/8 w - i3 0 1",
        "8/8/8/8/8/8/8/8 w - e 0 1",
        "8/8/8/8/8/8/8/8 w - E3 0 1",
        "8/8/8/8/8/8/8/8 w - -",
        "8/8/8/8/8/8/8/8 w - - 0",               // ends after the half-move clock
        "8/8/8/8/8/8/8/8 w - - 1a 1",
        "8/8/8/8/8/8/8/8 w - - -1 1",
        "8/8/8/8/8/8/8/8 w - - x 1",
        "8/8/8/8/8/8/8/\xff w - - 0 1",
    };
    for (const char* text : texts) {
        Position position;
        // Only the return value counts after a refusal; the position is left uninitialised
        // beforehand and its contents are not examined.
        EXPECT_EQ(readExact(text, &position), -1) << text;
    }
}

// A refused placement never writes outside the 64 squares: the fields
// around the board stay as they were.
TEST(Fen, RefusedPlacementStaysOnTheBoard) {
    // Each text describes more squares than the board has: extra ranks, sixteen men in one rank,
    // or a last rank of 8 + 8 + 8 + 8 files followed by a king.
    const char* texts[] = {
        "8/8/8/8/8/8/8/8/pppppppp/pppppppp w - - 0 1",
        "kkkkkkkkkkkkkkkk/8/8/8/8/8/8/8 w - - 0 1",
        "8/8/8/8/8/8/8/8888K w - - 0 1",
    };
    // The arrays lie directly before and after the position, so a write slightly outside it lands
    // in one of them.
    struct Guarded {
        int32_t before[16];
        Position position;
        int32_t after[16];
    };
    for (const char* text : texts) {
        Guarded guarded;
        std::memset(&guarded, 0x33, sizeof guarded);
        EXPECT_EQ(readExact(text, &guarded.position), -1) << text;
        for (int32_t i = 0; i < 16; i++) {
            EXPECT_EQ(guarded.before[i], 0x33333333);
            EXPECT_EQ(guarded.after[i], 0x33333333);
        }
        // The side to move follows the placement in the text, so an untouched value shows that
        // reading stopped there and that no board write spilled into this field.
        EXPECT_EQ(guarded.position.activeColor, 0x33333333);
    }
}

// The reader takes the castling and en-passant fields as written;
// initializePosition then drops what the board contradicts.
TEST(Fen, FieldsCheckedAgainstTheBoard) {
    ensureModulesInitialized();
    // With Black to move e3 fits the pawn on e4 and is kept, even though no black pawn could
    // capture there; with White to move it is dropped. Without a rook on h1 White loses K but
    // keeps Q.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w Qkq - 0 1"},
    };
    for (const auto& c : cases) {
        Position position;
        ASSERT_EQ(readExact(c.text, &position), 0) << c.text;
        initializePosition(&position);
        char out[FEN_TEXT_SIZE];
        writeFen(&position, out);
        EXPECT_STREQ(out, c.written);
    }
}

// The writer bounds the counters by the buffer whatever their values.
TEST(Fen, WriterFitsItsBuffer) {
    Position position;
    ASSERT_EQ(readExact("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", &position), 0);
    // INT32_MIN has the longest decimal form of a 32-bit integer, 11 characters with the sign. The
    // reader clamps its counters, so such values can only be set directly.
    position.halfMoveClock = INT32_MIN;
    position.moveNumber = INT32_MIN;
    // A heap buffer of exactly the promised size lets the sanitizer build catch a single byte too
    // many.
    std::vector<char> out(FEN_TEXT_SIZE);
    writeFen(&position, out.data());
    EXPECT_STREQ(out.data(),
                 "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -2147483648 -2147483648");
}

} // namespace

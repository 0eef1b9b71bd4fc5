// King safety: the shelter of a king square, the cache key and entry, and
// the danger index, worked out by hand (the comments give the sums).
#include <gtest/gtest.h>

#include "tests/engine/evaluation_support.h"

namespace {

using evaltest::Caches;
using evaltest::positionFromFen;

class KingSafetyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { evaltest::initializeModules(); }
    Caches caches_;
};

TEST_F(KingSafetyTest, ShelterValues) {
    struct Case {
        const char* fen;
        int32_t square, color, expected;
        const char* why;
    };
    const Case cases[] = {
        // File g: diagonal pawn f2 0 + pawn g2 0 + no storm 10; file f
        // (centre side) 10 + 0; file h (edge side) 5 + 0.
        {"4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", G1, WHITE, 25, "f2 g2 h2"},
        // g3 stands just in front of g2: storm 50 halved.
        {"4k3/8/8/8/8/6p1/5PPP/6K1 w - - 0 1", G1, WHITE, 40, "pawn storm on g3"},
        // Far enemy pawns add nothing: a total of 0 becomes 10.
        {"4k3/8/5ppp/8/8/8/5PPP/6K1 w - - 0 1", G1, WHITE, 10, "0 becomes 10"},
        // No pawns: 8 + 55 + 10, centre side 10 + 30, edge side 5 + 30.
        {"4k3/8/8/8/8/8/8/6K1 w - - 0 1", G1, WHITE, 148, "no pawns"},
        // Pawns behind the king do not shelter it.
        {"4k3/8/8/8/8/6K1/5PPP/8 w - - 0 1", G3, WHITE, 148, "pawns behind the king"},
        // The a-file: diagonal b2 0 + a2 0 + storm 10; only file b (centre
        // side) 10 + 0.
        {"4k3/8/8/8/8/8/PP6/K7 w - - 0 1", A1, WHITE, 20, "a-file"},
        // Rank indices count from black's side.
        {"6k1/5ppp/8/8/8/8/8/4K3 w - - 0 1", G8, BLACK, 25, "black f7 g7 h7"},
        {"6k1/5ppp/6P1/8/8/8/8/4K3 w - - 0 1", G8, BLACK, 40, "white storm on g6"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", E8, BLACK, 144, "bare black king on e8"},
    };
    for (const Case& c : cases) {
        Position position = positionFromFen(c.fen);
        EXPECT_EQ(getKingShelterValue(&position, c.square, c.color), c.expected) << c.why;
    }
}

TEST_F(KingSafetyTest, ShelterEntryWithCastlingRights) {
    struct Case {
        const char* fen;
        int32_t color, expected;
    };
    const Case cases[] = {
        // e1: 4 + 55 + 10, d 40, f 5 + 0 = 114; g1 25: (114 + 25) / 2.
        {"4k3/8/8/8/8/8/5PPP/4K2R w K - 0 1", WHITE, 69},
        {"4k3/8/8/8/8/8/5PPP/4K2R w - - 0 1", WHITE, 114},
        // e1 144 behind a2 b2 c2; b1 25: (144 + 25) / 2.
        {"4k3/8/8/8/8/8/PPP5/R3K3 w Q - 0 1", WHITE, 84},
        {"r3k3/ppp5/8/8/8/8/8/4K3 w q - 0 1", BLACK, 84},
        // The white right does not reach the black king.
        {"4k2r/5ppp/8/8/8/8/8/4K2R w K - 0 1", BLACK, 114},
    };
    for (const Case& c : cases) {
        Position position = positionFromFen(c.fen);
        caches_.reset();
        EXPECT_EQ(getKingShelterEntry(&position, c.color, caches_.shelter.get()), c.expected) << c.fen;
    }
}

TEST_F(KingSafetyTest, ShelterKeyAndCache) {
    Position position = positionFromFen("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQq - 0 1");
    // Rights K, Q and q: white reads key 144 + 3, black 160 + 8.
    EXPECT_EQ(getKingShelterKey(&position, WHITE),
              position.pawnHashValue ^ zobristKeys[0 * 64 + E1] ^ zobristKeys[144 + 3]);
    EXPECT_EQ(getKingShelterKey(&position, BLACK),
              position.pawnHashValue ^ zobristKeys[1 * 64 + E8] ^ zobristKeys[160 + 8]);
    Position noBlackRights = positionFromFen("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQ - 0 1");
    EXPECT_EQ(getKingShelterKey(&noBlackRights, WHITE), getKingShelterKey(&position, WHITE));
    EXPECT_NE(getKingShelterKey(&noBlackRights, BLACK), getKingShelterKey(&position, BLACK));

    // A miss stores the value under the key; a hit returns what is stored.
    uint64_t key = getKingShelterKey(&position, WHITE);
    KingShelterEntry* entry = &caches_.shelter[key & (KING_SHELTER_CACHE_SIZE - 1)];
    int32_t value = getKingShelterEntry(&position, WHITE, caches_.shelter.get());
    EXPECT_EQ(entry->key, key);
    EXPECT_EQ(entry->value, value);
    entry->value = 777;
    EXPECT_EQ(getKingShelterEntry(&position, WHITE, caches_.shelter.get()), 777);
    // A reset leaves key 0 everywhere, and the value is computed again.
    resetKingShelterCache(caches_.shelter.get());
    for (int32_t i = 0; i < KING_SHELTER_CACHE_SIZE; i++) ASSERT_EQ(caches_.shelter[i].key, 0u) << i;
    EXPECT_EQ(getKingShelterEntry(&position, WHITE, caches_.shelter.get()), value);
}

TEST_F(KingSafetyTest, DangerIndex) {
    struct Case {
        const char* fen;
        int32_t color, index, base;   // index -1: the king safety is not active
        const char* why;
    };
    const Case cases[] = {
        // Black: shelter 25, base 16; Ng5 and Qh5: 2 attackers of weight 7,
        // 4 hits, f7 and h7 undefended: 1 + 0 + 7 + 18 = 26; the contact
        // squares f7, h7 (the knight supports them) 6 each with white to
        // move; the queen's bishop-line checks f7, h7: 2. Index 40.
        {"6k1/5ppp/8/6NQ/8/8/8/6K1 w - - 0 1", BLACK, 40, 16, "knight and queen"},
        {"6k1/5ppp/8/6NQ/8/8/8/6K1 b - - 0 1", BLACK, 34, 16, "knight and queen, black to move"},
        // Ra6 and Qh5: weight 8, 2 hits, 2 undefended: 1 + 8 + 12 = 21; the
        // queen's contact squares have no other support (queen attacks are
        // merged after king safety): 0; rook-line check a8 1, bishop-line
        // checks f7, h7 2. Index 24.
        {"6k1/5ppp/R7/7Q/8/8/8/6K1 w - - 0 1", BLACK, 24, 16, "rook and queen"},
        // White's king without shelter: 123, base 82; black has no queen.
        {"6k1/5ppp/R7/7Q/8/8/8/6K1 w - - 0 1", WHITE, -1, 82, "no enemy queen"},
        // Without the queen: 2 x shelter / 3.
        {"6k1/5ppp/8/6NR/8/8/8/6K1 w - - 0 1", BLACK, -1, 16, "no queen"},
        // A white pawn on g7, in front of the king, is no attacker; h6 alone
        // counts 1 / 2 = 0: the queen is the only attacker. Shelter 168.
        {"6k1/6P1/7P/8/8/8/8/QN4K1 w - - 0 1", BLACK, 0, 112, "pawn in front of the king"},
        // Five attackers around a bare king: the index passes 99 and is capped.
        {"4k3/7R/2NQ4/8/6B1/8/8/5RK1 w - - 0 1", BLACK, 99, 96, "capped at 99"},
    };
    for (const Case& c : cases) {
        Position position = positionFromFen(c.fen);
        EvaluationState state = evaltest::runStepsThrough(5, &position, &caches_);
        int32_t index = c.index < 0 ? 0 : c.index;
        EXPECT_EQ(state.kingSafetyActive[c.color], c.index >= 0) << c.why;
        EXPECT_EQ(getKingDanger(&position, &state, c.color), kingDangerTable[index] + c.base) << c.why;
    }
}

TEST_F(KingSafetyTest, StepRecordsBothKings) {
    // Black's danger 255 + 16, white's 82; the step adds black's and
    // subtracts white's on the opening half.
    Position position = positionFromFen("6k1/5ppp/8/6NQ/8/8/8/6K1 w - - 0 1");
    EvaluationState state{};
    int32_t term = evaltest::readTerm(6, &position, &caches_, &state);
    EXPECT_EQ(kingDangerTable[40], 255);
    EXPECT_EQ(term, 271 - 82);
    EXPECT_EQ(state.kingDanger[BLACK], 271);
    EXPECT_EQ(state.kingDanger[WHITE], 82);
}

} // namespace

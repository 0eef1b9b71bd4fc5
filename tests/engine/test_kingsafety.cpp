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
        // On the d-file the e-file is the centre side: 4 + 55 + 10, c 30 + 5,
        // e 30 + 10.
        {"4k3/8/8/8/8/8/8/3K4 w - - 0 1", D1, WHITE, 144, "bare king on d1"},
        // Diagonal e2 0 + d2 0 + storm 10; c (edge side) 0 + 5, e 0 + 10.
        {"4k3/8/8/8/8/8/2PPP3/3K4 w - - 0 1", D1, WHITE, 25, "d1 behind c2 d2 e2"},
        // Pawns on the king's own rank shelter it: no diagonal pawn 8, g 55
        // + 10, f2 0 + 10, h2 0 + 5.
        {"4k3/8/8/8/8/8/5PKP/8 w - - 0 1", G2, WHITE, 88, "pawns beside the king"},
        // Of g2 and g3 the nearer one counts: 0 + 10 + f 10 + h 30 + 5.
        {"4k3/8/8/8/8/6P1/5PP1/6K1 w - - 0 1", G1, WHITE, 55, "doubled own pawns"},
        // Of h4 and h6 the nearer one storms: 0 + 10 + 10 + h 0 + 15.
        {"4k3/8/7p/8/7p/8/5PPP/6K1 w - - 0 1", G1, WHITE, 35, "doubled enemy pawns"},
        // The storm of a neighbouring file is halved too: h3 just in front
        // of h2 gives 35 / 2 = 17: 0 + 10 + 10 + 17.
        {"4k3/8/8/8/8/7p/5PPP/6K1 w - - 0 1", G1, WHITE, 37, "storm halved on the h-file"},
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
        // Shelter 20: 2 x 20 / 3 = 13, not 2 x (20 / 3).
        {"4k3/8/8/8/8/8/PP6/K7 w - - 0 1", WHITE, -1, 13, "base rounded once"},
        // Qa6 and Ne4 reach f6, g6, h6 of the zone but no square next to
        // the king: no hits, index 0.
        {"6k1/5ppp/Q7/8/4N3/8/8/6K1 w - - 0 1", BLACK, 0, 16, "attackers without hits"},
        // White's bare king on b6: shelter 148, base 98; Qe4 (c6, b7) and
        // Rf8 (a8-c8): weight 8, 2 hits; undefended a7, b7 (black's king)
        // and c6: 10 + 15 + 8 + 15 = 48; contact b7 (the black king
        // supports it) 3; queen checks b7, b4, b1, c6, e6, g6 and rook
        // checks b8, f6 on rook lines 8, queen checks d4, e3 on bishop
        // lines 2. Index 61.
        {"k4r2/8/1K6/8/4q3/8/8/8 w - - 0 1", WHITE, 61, 98, "the enemy king beside the king"},
        // The knight-and-queen case with a black rook on f8 defending f7:
        // h7 alone undefended 1 + 0 + 7 + 15 = 23, contact h7 6, the
        // bishop-line check h7 1 (f7 is defended, f8 stays safe). Index 30.
        {"5rk1/5ppp/8/6NQ/8/8/8/6K1 w - - 0 1", BLACK, 30, 16, "a defending rook"},
        // The same with a black queen on f8: f7, g7 and e7 are defended.
        {"5qk1/5ppp/8/6NQ/8/8/8/6K1 w - - 0 1", BLACK, 30, 16, "a defending queen"},
        // Qh4, Ra6 (through Rb6), Rb6 and Ne4: 4 attackers of weight 13, 26
        // capped at 25; hit and undefended h7: 1 + 0 + 25 + 6 = 32; queen
        // checks d8 and h7, rook checks a8, b8. Index 36.
        {"6k1/5ppp/RR6/8/4N2Q/8/8/K7 w - - 0 1", BLACK, 36, 16, "attack weight capped at 25"},
        // Black's bare king on d7: shelter 144, base 96. Be6 and Qb3 (hit
        // e6): 10 + 8 + 7 + 6 = 31; queen checks d5, b7, d3, d1 and b5, a4;
        // e6 holds the bishop, so it is no safe check square. Index 37.
        {"8/3k4/4B3/8/8/1Q6/8/7K b - - 0 1", BLACK, 37, 96, "a check square held by an attacker"},
        // White's bare king on c1: shelter 146, base 97. Qb5 (hits b1, b2)
        // and Be2 (hit d1): undefended b1, b2, d1: 10 + 2 + 7 + 18 = 37;
        // queen checks b1, c4, c5, c6 on rook lines and b2, g5 on bishop
        // lines. Index 43.
        {"1k6/8/8/1q6/8/8/4b3/2K5 b - - 0 1", WHITE, 43, 97, "queen checks"},
        // Black's bare king on e6: Bh3 and Qb1 (both hit f5): 10 + 12 + 7 +
        // 9 = 38; contact f5 3; queen checks e4, b6, g6, e1 on rook lines
        // and a2, b3, f5 on bishop lines, bishop checks f5, g4. Index 50.
        {"8/8/4k3/8/8/7B/8/KQ6 b - - 0 1", BLACK, 50, 96, "bishop checks"},
        // Black's bare king on c5: Nb8 (c6) and Qg3 (d6): 10 + 15 + 7 + 12 =
        // 44; queen checks c7, c3, e5 and d6, e3, a3, f2, g1, knight checks
        // d7, a6. Index 54.
        {"1N6/8/8/2k2K2/8/6Q1/8/8 w - - 0 1", BLACK, 54, 97, "knight checks"},
        // Black's king on d7: shelter 154 (e5 storms 20), base 102. Ne8
        // (hits c7, d6) and Qa1 (e5 of the zone), and the pawns b6 and e5
        // attacking c7 and d6 count 2 / 2 = 1 more: 3 x 7 / 2 = 10;
        // undefended c7, d6: 11 + 8 + 10 + 12 = 41; queen checks a7, d1, d4
        // and a4, knight check f6. Index 46.
        {"4N3/3k4/1P6/4P3/8/8/8/Q6K b - - 0 1", BLACK, 46, 102, "enemy pawns beside the king"},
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

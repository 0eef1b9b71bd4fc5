// The generated tables against the engine: positions whose table value is
// a mate in n moves are mates in n for the mate search and not in n - 1,
// and the search with the tables registered finds the tables' mates and
// counts its tablebase hits.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/matesearch.h"
#include "engine/search.h"
#include "tests/engine/search_support.h"
#include "tests/tablebase/tablebase_fixtures.h"

namespace {

class TablebaseSearch : public TablebaseFilesTest {
protected:
    void SetUp() override {
        TablebaseFilesTest::SetUp();
        ASSERT_EQ(initializeTablebases(generatedTableDirectory().c_str()), 0);
    }
};

TEST_F(TablebaseSearch, TableMatesAreMateSearchMates) {
    // Random positions, White to move, whose tables say White mates in 1
    // to 3 moves: the mate search finds the mate in that many moves, and
    // none in one move fewer.
    std::mt19937 random(99);
    const std::vector<std::vector<char>> materials = {{'Q'}, {'R'}, {'B', 'N'}, {'Q', 'r'}, {'P'}};
    int32_t found[4] = {};
    const int32_t wanted = SANITIZED_BUILD ? 2 : 6;
    for (int32_t trial = 0; trial < 200000; trial++) {
        const std::vector<char>& letters = materials[size_t(trial) % materials.size()];
        std::vector<std::pair<char, int32_t>> men = {{'K', int32_t(random() % 64)}, {'k', int32_t(random() % 64)}};
        for (char letter : letters) men.push_back({letter, int32_t(random() % 64)});
        const std::string fen = fenOfMen(men, 0);
        Position position;
        if (!readValidPosition(fen, &position)) continue;
        const int32_t score = probeTablebase(&position);
        if (score == TABLEBASE_NO_RESULT || score <= 0) continue;
        const int32_t moves = (30001 - score) / 2;
        if (moves > 3 || found[moves] >= wanted) continue;
        found[moves]++;
        FixturePointer f = makeFixture(fen.c_str());
        StagedMoveList result;
        runMateSearch(&f->context, &result, moves);
        EXPECT_GT(result.count, 0) << fen << " mate in " << moves;
        if (moves > 1) {
            FixturePointer shorter = makeFixture(fen.c_str());
            runMateSearch(&shorter->context, &result, moves - 1);
            EXPECT_EQ(result.count, 0) << fen << " no mate in " << moves - 1;
        }
        if (found[1] >= wanted && found[2] >= wanted && found[3] >= wanted) break;
    }
    for (int32_t moves = 1; moves <= 3; moves++) EXPECT_EQ(found[moves], wanted) << moves;
}

TEST_F(TablebaseSearch, SearchFindsTheTablesMates) {
    struct Row {
        const char* fen;
        int32_t score;
    };
    const Row rows[] = {
        {"8/8/8/4k3/8/8/8/KQ6 w - - 0 1", MATE_VALUE - 17}, // mate in 9
        {"8/8/8/4k3/8/8/8/KQ6 b - - 0 1", 18 - MATE_VALUE}, // mated in 9
        {"8/8/8/3k4/8/8/8/KR6 w - - 0 1", MATE_VALUE - 29}, // mate in 15
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fen);
        FixturePointer f = makeFixture(row.fen, 12);
        const Move best = runSearchFixture(f.get());
        EXPECT_NE(best, NO_MOVE);
        EXPECT_EQ(f->context.pvValue, row.score);
        EXPECT_GT(f->context.tbHits, 0u);
    }
    // Without tables the search reports no hits.
    registerTablebasePath(nullptr);
    std::atomic_ref<uint8_t>(tablebasesAvailable).store(0, std::memory_order_relaxed);
    FixturePointer f = makeFixture("8/8/8/4k3/8/8/8/KQ6 w - - 0 1", 6);
    runSearchFixture(f.get());
    EXPECT_EQ(f->context.tbHits, 0u);
}

} // namespace

// Properties of the whole evaluation over many positions: a position and
// its colour-mirrored twin evaluate alike with mirrored records, and warm
// caches give the same values and records as cleared ones. The positions
// come from a depth-3 walk from the perft reference positions, random games
// and random placements of a few men.
#include <gtest/gtest.h>

#include "tests/engine/evaluation_support.h"
#include "tests/sanitized.h"

namespace {

using evaltest::Caches;

class EvaluationPropertiesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { evaltest::initializeModules(); }

    // Evaluates the position with warm caches, with cleared ones and its
    // mirrored twin with cleared ones, and records the first faults.
    void check(Position* position) {
        checked_++;
        EvaluationState warmState{}, coldState{}, mirrorState{};
        int32_t warm = evaluatePosition(position, &warmState, warm_.pawn.get(), warm_.shelter.get());
        cold_.forget(position);
        int32_t cold = evaluatePosition(position, &coldState, cold_.pawn.get(), cold_.shelter.get());
        Position mirrored = evaltest::mirrorPosition(position);
        cold_.forget(&mirrored);
        int32_t twin = evaluatePosition(&mirrored, &mirrorState, cold_.pawn.get(), cold_.shelter.get());

        std::string fault;
        if (warm != cold) {
            fault = "warm " + std::to_string(warm) + " cold " + std::to_string(cold);
        } else if (cold != twin) {
            fault = "value " + std::to_string(cold) + " mirrored " + std::to_string(twin);
        } else {
            // A cache hit fills only the cached pawn sets.
            fault = evaltest::firstRecordDifference(warmState, coldState, false, true);
            if (!fault.empty()) {
                fault = "warm/cold " + fault;
            } else {
                fault = evaltest::firstRecordDifference(coldState, mirrorState, true, false);
                if (!fault.empty()) fault = "mirrored " + fault;
            }
        }
        if (!fault.empty() && faults_.size() < 10) faults_.push_back(evaltest::fenOf(position) + ": " + fault);
        failed_ += !fault.empty();
    }

    void report(const char* source) {
        EXPECT_EQ(failed_, 0) << failed_ << " of " << checked_ << " positions from " << source;
        for (const std::string& fault : faults_) ADD_FAILURE() << fault;
    }

    Caches warm_, cold_;
    int64_t checked_ = 0, failed_ = 0;
    std::vector<std::string> faults_;
};

// The sanitizer builds walk one ply less and play fewer games.
constexpr int32_t REFERENCE_WALK_DEPTH = SANITIZED_BUILD ? 2 : 3;
constexpr int32_t RANDOM_GAMES = SANITIZED_BUILD ? 60 : 300;

TEST_F(EvaluationPropertiesTest, MirroredAndCachedAlikeOverTheReferenceWalk) {
    evaltest::walkReferencePositions(REFERENCE_WALK_DEPTH, [&](Position* position) { check(position); });
    EXPECT_GT(checked_, SANITIZED_BUILD ? 5000 : 250000);
    report("the reference walk");
}

TEST_F(EvaluationPropertiesTest, MirroredAndCachedAlikeOverRandomGames) {
    evaltest::playRandomGames(20240601, RANDOM_GAMES, [&](Position* position) { check(position); });
    EXPECT_GT(checked_, RANDOM_GAMES * 100);
    report("random games");
}

TEST_F(EvaluationPropertiesTest, MirroredAndCachedAlikeOverRandomPlacements) {
    evaltest::placeRandomMen(77, 20000, [&](Position* position) { check(position); });
    report("random placements");
}

// evaluatePosition runs the steps in their order: its value and record are
// those of the step functions run one by one (the attack maps before and
// after king safety, the queen attacks before the passed pawns).
TEST_F(EvaluationPropertiesTest, TheStepsInTheirOrderGiveTheEvaluation) {
    int64_t differ = 0, count = 0;
    std::string first;
    auto compare = [&](Position* position) {
        count++;
        EvaluationState whole{};
        cold_.forget(position);
        int32_t value = evaluatePosition(position, &whole, cold_.pawn.get(), cold_.shelter.get());
        cold_.forget(position);
        EvaluationState steps = evaltest::runStepsThrough(14, position, &cold_);
        int32_t stepValue = isBitbaseDraw(position) ? 0 : getFinalScore(position, &steps);
        std::string fault = value != stepValue ? "value " + std::to_string(value) + " steps " +
                                                     std::to_string(stepValue)
                                               : evaltest::firstRecordDifference(whole, steps, false, false);
        if (isBitbaseDraw(position)) fault = value == 0 ? "" : "a bitbase draw scores " + std::to_string(value);
        if (!fault.empty() && differ++ == 0) first = evaltest::fenOf(position) + ": " + fault;
    };
    evaltest::walkReferencePositions(2, compare);
    evaltest::playRandomGames(31, 40, compare);
    EXPECT_EQ(differ, 0) << differ << " of " << count << "; first " << first;
}

// The colour-mirrored twin of a position evaluates the same also in
// positions picked for the rules that choose one square of a set.
TEST_F(EvaluationPropertiesTest, MirroredPicksOfOneSquare) {
    const char* fens[] = {
        // A bishop x-raying its own queen on the line to the king.
        "7k/8/8/8/8/2Q5/8/B3K3 b - - 0 1",
        // Two defended minor pieces on a rook's open file.
        "6k1/2p1p3/3b4/2p5/3n4/8/2P5/3R2K1 w - - 0 1",
        // Passers, shelters and rooks on the seventh.
        "r3k2r/1P4pp/8/8/8/8/PP3p1P/R3K2R w KQkq - 0 1",
        "2kr3r/ppp2ppp/2n1b3/3pP3/3P4/2N1B3/PPP2PPP/2KR3R b - d3 0 12",
    };
    for (const char* fen : fens) {
        Position position = evaltest::positionFromFen(fen);
        check(&position);
    }
    report("the table");
}

} // namespace

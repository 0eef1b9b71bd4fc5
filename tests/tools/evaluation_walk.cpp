// Prints the evaluation of every position of the depth-3 walk from the
// perft reference positions and of a few random games: per position its
// number, the value and a digest of the whole evaluation record, and for
// every 1000th position also its FEN text and the record field by field.
// Both builds must print the same bytes.
#include <cinttypes>
#include <cstdio>

#include "tests/engine/evaluation_support.h"

int main() {
    evaltest::initializeModules();
    evaltest::Caches caches;
    int64_t count = 0;
    auto print = [&](Position* position) {
        EvaluationState state{};
        int32_t value = evaluatePosition(position, &state, caches.pawn.get(), caches.shelter.get());
        std::printf("%" PRId64 " %" PRId32 " %016" PRIx64 "\n", count, value, evaltest::hashRecord(state));
        if (count % 1000 == 0) {
            std::printf("%s\n%s\n", evaltest::fenOf(position).c_str(), evaltest::formatRecord(state).c_str());
        }
        count++;
    };
    evaltest::walkReferencePositions(3, print);
    evaltest::playRandomGames(12345, 50, print);
    std::printf("%" PRId64 " positions\n", count);
    return 0;
}

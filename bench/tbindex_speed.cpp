// Tablebase index speed, for both builds: nanoseconds per call of the index
// functions (through the descriptor table, as the probe calls them) for
// sides of three, five and six men, with and without en passant, and the
// size of the run-time index tables.

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "tablebase/indexfunctions.h"
#include "tests/tablebase/table_positions.h"

namespace {

// One measured line of output: a table, the side to move that selects the index function, and
// whether positions carry an en passant square.
struct SpeedCase {
    const char* table;
    int32_t side;
    bool enPassant;
};

const SpeedCase speedCases[] = {
    {"krk", WHITE, false},    {"kpk", BLACK, false},    {"krpkr", WHITE, false},
    {"krpkr", BLACK, false},  {"knpkp", WHITE, false},  {"knpkp", WHITE, true},
    {"kppkp", BLACK, true},   {"krbnkn", BLACK, false}, {"knpknp", WHITE, false},
    {"knpknp", WHITE, true},  {"kppkpp", BLACK, true},  {"kbnpkb", BLACK, false},
};

// Each case makes 4096 * 500 = 2048000 calls, so a total of 10240000 ns would print as 5.0 ns per
// index.
constexpr int32_t POSITIONS = 4096;
constexpr int32_t ROUNDS = 500;

} // namespace

int main() {
    initIndexTables();
    printf("run-time index tables: %" PRIu64 " bytes\n", INDEX_TABLE_BYTES);
    // One generator runs through all the cases, so adding or reordering a case changes the
    // positions of those after it.
    TestRandom random{0x1234567};
    uint64_t checksum = 0;
    for (const SpeedCase& c : speedCases) {
        const int32_t id = tableIdOf(c.table);
        const TableMen men = tableMen(id);
        // Position i owns the two neighbouring lists 2 * i and 2 * i + 1. They are filled before
        // the clock starts, so the timing covers the index calls and the loop around them.
        std::vector<PieceList> lists(2 * POSITIONS);
        std::vector<int32_t> ep(POSITIONS);
        for (int32_t i = 0; i < POSITIONS; i++) {
            TablePosition position;
            if (!randomPosition(random, men, c.side, c.enPassant, &position, &ep[i])) {
                printf("%s: no position\n", c.table);
                return 1;
            }
            fillPieceLists(men, position, &lists[2 * i]);
        }
        const TablebaseIndexFunction f = tablebaseDescriptors[id].indexFunction[c.side];
        const auto start = std::chrono::steady_clock::now();
        for (int32_t round = 0; round < ROUNDS; round++) {
            for (int32_t i = 0; i < POSITIONS; i++) {
                // The sum is printed at the end, which keeps the calls from being optimised away.
                checksum += f(&lists[2 * i], &lists[2 * i + 1], ep[i], 0);
            }
        }
        const double ns = std::chrono::duration<double, std::nano>(
                              std::chrono::steady_clock::now() - start).count();
        printf("%-7s %s to move, %d men%s: %5.1f ns per index\n", c.table,
               c.side == WHITE ? "white" : "black", tableMenCount(id),
               c.enPassant ? ", en passant" : "             ",
               ns / (static_cast<double>(ROUNDS) * POSITIONS));
    }
    printf("checksum %" PRIu64 "\n", checksum);
    return 0;
}

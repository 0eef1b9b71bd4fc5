// Program start: command line, distance tables, module initialisation.
#include "engine/startup.h"

#include <cstdlib>

CommandLineOptions commandLineOptions = {0, 1, 0, nullptr, nullptr, nullptr};

int32_t fileDistance[64][64];
int32_t rankDistance[64][64];
int32_t distance[64][64];
int32_t taxicabDistance[64][64];
int32_t castlingRightsOfColor[2] = {3, 12};
int32_t historyPieceOffset[16];

void buildDistanceTables() {
    for (int32_t a = 0; a < 64; a++) {
        for (int32_t b = 0; b < 64; b++) {
            int32_t f = std::abs(fileOf(a) - fileOf(b));
            int32_t r = std::abs(rankOf(a) - rankOf(b));
            fileDistance[a][b] = f;
            rankDistance[a][b] = r;
            distance[a][b] = f > r ? f : r;
            taxicabDistance[a][b] = f + r;
        }
    }
}

void parseCommandLine(int, char**, CommandLineOptions*) {}

void initializeAllModules() {}

int runProgram(int argc, char** argv) {
    parseCommandLine(argc, argv, &commandLineOptions);
    buildDistanceTables();
    initializeAllModules();
    return 0;
}

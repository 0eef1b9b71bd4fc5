// Program start: command line, distance tables, module initialisation and
// the batch run.
#include "engine/startup.h"

#include "board/bitboard.h"
#include "board/movegeneration.h"
#include "board/pgn.h"
#include "board/position.h"
#include "board/tools.h"
#include "engine/book.h"
#include "engine/coordination.h"
#include "engine/evaluation.h"
#include "engine/hash.h"
#include "engine/moduletest.h"
#include "engine/search.h"
#include "engine/testsuite.h"
#include "engine/uci.h"
#include "tablebase/tablebase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

CommandLineOptions commandLineOptions = {0, 1, 0, nullptr, nullptr, nullptr};

int32_t fileDistance[64][64];
int32_t rankDistance[64][64];
int32_t distance[64][64];
int32_t taxicabDistance[64][64];

// Castling-right bits of White and of Black.
int32_t castlingRightsOfColor[2] = {
    CASTLE_WHITE_SHORT | CASTLE_WHITE_LONG, CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG};

// Offset of each piece's 4096-entry block in a history table: king, queen,
// rook, bishop, knight, pawn, the white blocks first, then the black ones.
int32_t historyPieceOffset[16] = {
    0,     0,     0,     0,
    0,     24576, // kings
    8192,  32768, // rooks
    16384, 40960, // knights
    12288, 36864, // bishops
    20480, 45056, // pawns
    4096,  28672, // queens
};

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

void parseCommandLine(int32_t argc, char** argv, CommandLineOptions* out) {
    out->moduleTest = 0;
    out->uciMode = 1;
    out->evaluationOnly = 0;
    out->testSuiteFile = nullptr;
    out->bookFile = nullptr;
    out->tablebasePath = nullptr;
    for (int32_t i = 0; i < argc; i++) {
        const char* argument = argv[i];
        bool valueFollows = i + 1 < argc;
        if (strcmp(argument, "-m") == 0) {
            out->moduleTest = 1;
            out->uciMode = 0;
        } else if (strcmp(argument, "-d") == 0) {
            out->evaluationOnly = 1;
        } else if (strcmp(argument, "-t") == 0 && valueFollows) {
            out->uciMode = 0;
            out->testSuiteFile = argv[++i];
        } else if (strcmp(argument, "-e") == 0 && valueFollows) {
            out->tablebasePath = argv[++i];
        } else if (strcmp(argument, "-b") == 0 && valueFollows) {
            out->bookFile = argv[++i];
        }
    }
}

void initializeAllModules() {
    buildDistanceTables();
    // castlingRightsOfColor and historyPieceOffset are constant tables.
    // The module initialisers, in this order:
    initToolsModule(); // first: empties the log file before anyone writes to it
    initCoordinationModule();
    initBitboardModule();
    initPositionModule();
    initMovegenerationModule();
    initSearchModule();
    initDefaultHashTable();
    initPgnModule();
    initTablebaseModule();
    initEvaluationModule();
    initXboardModule();
}

// ---------------------------------------------------------------- batch run

static int32_t runBatch(const CommandLineOptions* options) {
    if (options->moduleTest && runModuleTests() != 0) {
        printOrLog("\n##### Moduletest failed! #####\n");
        return -1;
    }
    if (options->testSuiteFile != nullptr && runTestSuite(options->testSuiteFile) != 0) {
        return -1;
    }
    // The opening book of -b; a games file that cannot be read or a book
    // file that cannot be written fails the run.
    if (options->bookFile != nullptr &&
        writeOpeningBook(&bookWriter, options->bookFile, BOOK_PLY_LIMIT) != 0) {
        return 1;
    }
    printOrLog("Main thread terminated.\n");
    return 0;
}

int32_t runProgram(int32_t argc, char** argv) {
    parseCommandLine(argc, argv, &commandLineOptions);
    initializeAllModules();
    if (commandLineOptions.uciMode) {
        runUciLoop();
        return 0;
    }
    return runBatch(&commandLineOptions);
}

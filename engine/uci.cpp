// Xboard module: the UCI driver: command loop, options and protocol output.
#include "engine/uci.h"

#include "board/fen.h"
#include "board/io.h"
#include "board/piecesquare.h"
#include "board/position.h"
#include "board/tools.h"
#include "engine/evaluation.h"
#include "engine/hash.h"
#include "engine/reporter.h"
#include "engine/search.h"
#include "tablebase/tablebase.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

EngineStatus engineStatus;
GameRecord uciGameRecord;
SearchContext uciSearchContext;
SearchTask uciSearchTask;
int32_t previousMoveCount;

int32_t optionNalimovCacheMb = 4;
char optionNalimovPath[OPTION_TEXT_SIZE];

static pthread_mutex_t outputMutex = PTHREAD_MUTEX_INITIALIZER;

// The piece-value options: name, built-in default and the global they set.
// They are advertised and accepted from -10 % to +10 % of the default.
struct ValueOption {
    const char* name;
    int32_t defaultValue;
    int32_t* value;
};

static const ValueOption valueOptions[] = {
    {"Value Pawn Opening", DEFAULT_VALUE_PAWN_OPENING, &valuePawnOpening},
    {"Value Pawn Endgame", DEFAULT_VALUE_PAWN_ENDGAME, &valuePawnEndgame},
    {"Value Knight Opening", DEFAULT_VALUE_KNIGHT_OPENING, &valueKnightOpening},
    {"Value Knight Endgame", DEFAULT_VALUE_KNIGHT_ENDGAME, &valueKnightEndgame},
    {"Value Bishop Opening", DEFAULT_VALUE_BISHOP_OPENING, &valueBishopOpening},
    {"Value Bishop Endgame", DEFAULT_VALUE_BISHOP_ENDGAME, &valueBishopEndgame},
    {"Value Rook Opening", DEFAULT_VALUE_ROOK_OPENING, &valueRookOpening},
    {"Value Rook Endgame", DEFAULT_VALUE_ROOK_ENDGAME, &valueRookEndgame},
    {"Value Queen Opening", DEFAULT_VALUE_QUEEN_OPENING, &valueQueenOpening},
    {"Value Queen Endgame", DEFAULT_VALUE_QUEEN_ENDGAME, &valueQueenEndgame},
    {"Value Bishop pair Opening", DEFAULT_VALUE_BISHOP_PAIR_OPENING, &valueBishopPairOpening},
    {"Value Bishop pair Endgame", DEFAULT_VALUE_BISHOP_PAIR_ENDGAME, &valueBishopPairEndgame},
};

// "Threat Limit" is advertised up to 600 but accepts values up to 1100.
constexpr int32_t THREAT_LIMIT_ADVERTISED_MAX = 600;
constexpr int32_t THREAT_LIMIT_MAX = 1100;

// Clock record of each colour until the first "go" with clock data.
constexpr TimeControl INITIAL_TIME_CONTROL = {0, 0, 0, 300000};
// The fewest moves left of a moves-to-go control that the target and the
// limit divide the clock by.
constexpr int64_t MIN_MOVES_LEFT_TARGET = 2;
constexpr int64_t MIN_MOVES_LEFT_LIMIT = 10;

int32_t initXboardModule() {
    engineStatus.timeControl[WHITE] = INITIAL_TIME_CONTROL;
    engineStatus.timeControl[BLACK] = INITIAL_TIME_CONTROL;
    engineStatus.timeMode = TIME_MODE_TIMED;
    engineStatus.engineColour = WHITE;
    engineStatus.searching = 0;
    engineStatus.pondering = 0;
    engineStatus.bestMoveSent = 1;
    engineStatus.analysing = 0;
    engineStatus.depthLimit = 0;
    engineStatus.nodeLimit = 0;
    engineStatus.ponderMove = NO_MOVE;
    clearGameRecord(&uciGameRecord);
    uciSearchContext.callback = reportSearchEvent;
    uciSearchContext.ponderMode = 0;
    uciSearchContext.previousMoveValue = 0;
    uciSearchTask.context = &uciSearchContext;
    uciSearchTask.kind = TASK_BEST_MOVE;
    previousMoveCount = 1000;
    return 0;
}

// ---------------------------------------------------------------- output

void lockOutput() {
    pthread_mutex_lock(&outputMutex);
}

void unlockOutput() {
    pthread_mutex_unlock(&outputMutex);
}

void sendToGuiArguments(const char* format, va_list arguments) {
    char buffer[4096];
    char* text = formatArguments(buffer, sizeof(buffer), format, arguments);
    fprintf(stdout, "%s\n", text);
    fflush(stdout);
    if (text != buffer) {
        free(text);
    }
}

void sendToGui(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    sendToGuiArguments(format, arguments);
    va_end(arguments);
}

void sendSpinOption(const char* name, int32_t defaultValue, int32_t min, int32_t max) {
    sendToGui("option name %s type spin default %d min %d max %d", name, defaultValue, min, max);
}

// ---------------------------------------------------------------- parameter text

int32_t scaleByPercent(int32_t value, int32_t percent) {
    return static_cast<int32_t>(static_cast<int64_t>(value) * (100 + percent) / 100);
}

const char* findToken(const char* text, const char* word) {
    size_t length = strlen(word);
    if (length == 0) {
        return nullptr;
    }
    for (const char* s = strstr(text, word); s != nullptr; s = strstr(s + 1, word)) {
        bool startsWord = s == text || isWhiteSpace(s[-1]);
        bool endsWord = s[length] == '\0' || isWhiteSpace(s[length]);
        if (startsWord && endsWord) {
            return s;
        }
    }
    return nullptr;
}

const char* getNextToken(const char* text, char* out, int32_t outSize) {
    while (isWhiteSpace(*text)) {
        text++;
    }
    int32_t count = 0;
    for (; *text != '\0' && !isWhiteSpace(*text); text++) {
        if (count < outSize - 1) {
            out[count++] = *text;
        }
    }
    out[count] = '\0';
    return text;
}

// The word after keyword into token (TOKEN_SIZE bytes); false when the
// keyword is missing.
static bool getTokenAfter(const char* text, const char* keyword, char* token) {
    const char* found = findToken(text, keyword);
    if (found == nullptr) {
        return false;
    }
    getNextToken(found + strlen(keyword), token, TOKEN_SIZE);
    return true;
}

int64_t getIntegerAfterToken(const char* text, const char* keyword, int64_t defaultValue) {
    char token[TOKEN_SIZE];
    if (!getTokenAfter(text, keyword, token)) {
        return defaultValue;
    }
    return strtoll(token, nullptr, 10);
}

bool readNumberAfterToken(const char* text, const char* keyword, int64_t* value) {
    char token[TOKEN_SIZE];
    if (!getTokenAfter(text, keyword, token)) {
        return false;
    }
    char* end = nullptr;
    *value = strtoll(token, &end, 10);
    return end != token;
}

int32_t parseBoundedInt(const char* text, int32_t min, int32_t defaultValue, int32_t max) {
    int64_t n = strtoll(text, nullptr, 10);
    if (n == 0 && min > 0) {
        return defaultValue;
    }
    return static_cast<int32_t>(n < min ? min : n > max ? max : n);
}

int32_t parseValueOption(const char* text, int32_t defaultValue) {
    return parseBoundedInt(text, scaleByPercent(defaultValue, -10), defaultValue,
                           scaleByPercent(defaultValue, 10));
}

void parseSetoptionNameValue(const char* line, char* name, char* value) {
    name[0] = '\0';
    value[0] = '\0';
    const char* nameWord = findToken(line, "name");
    const char* valueWord = findToken(line, "value");
    if (nameWord == nullptr || valueWord == nullptr || valueWord < nameWord) {
        return;
    }
    // The name runs from one separator after "name" to one before "value".
    ptrdiff_t length = valueWord - nameWord - 6;
    if (length > 0) {
        if (length > OPTION_TEXT_SIZE - 1) {
            length = OPTION_TEXT_SIZE - 1;
        }
        memcpy(name, nameWord + 5, static_cast<size_t>(length));
        name[length] = '\0';
    }
    // The value is the word after "value", if there is one.
    const char* afterValue = valueWord + 5;
    if (*afterValue != '\0') {
        getNextToken(afterValue + 1, value, OPTION_TEXT_SIZE);
    }
}

// ---------------------------------------------------------------- commands

static bool handleUci(const char*) {
    sendToGui("id name Corvane " CORVANE_VERSION);
    sendToGui("id author the Corvane developers");
    sendSpinOption("Hash", DEFAULT_HASH_MB, MIN_HASH_MB, MAX_HASH_MB);
    sendToGui("option name NalimovPath type string default <empty>");
    sendToGui("option name NalimovCache type spin default 4 min 1 max 64");
    sendToGui("option name Ponder type check default true");
    sendSpinOption("Number Of Threads", 1, 1, 4);
    for (const ValueOption& option : valueOptions) {
        sendSpinOption(option.name, option.defaultValue, scaleByPercent(option.defaultValue, -10),
                       scaleByPercent(option.defaultValue, 10));
    }
    sendSpinOption("Threat Limit", DEFAULT_THREAT_LIMIT, 1, THREAT_LIMIT_ADVERTISED_MAX);
    sendToGui("uciok");
    return true;
}

static bool handleIsready(const char*) {
    sendToGui("readyok");
    return true;
}

static bool handleUcinewgame(const char*) {
    storeRelaxed<uint8_t>(newGameFlag, 1);
    uciSearchContext.previousMoveValue = 0;
    return true;
}

// True in the state after a search that ended by itself while its best move
// is held back.
static bool isBestMoveHeldBack() {
    return !engineStatus.searching && !engineStatus.bestMoveSent;
}

// Ends the last search before a command replaces it or changes what its
// threads use, so that every "go" has its own "bestmove" before anything
// else happens. A running search is stopped and its threads are joined with
// the output mutex released: slot 0's last event takes the mutex to print
// its best move. A best move held back is printed once the threads are
// joined.
static void finishLastSearch() {
    if (engineStatus.searching) {
        stopSearchThreads();
    }
    unlockOutput();
    waitForSearchThreads();
    lockOutput();
    if (isBestMoveHeldBack()) {
        reportBestMove(getMainSearchContext());
    }
}

static bool handleSetoption(const char* line) {
    char name[OPTION_TEXT_SIZE];
    char value[OPTION_TEXT_SIZE];
    parseSetoptionNameValue(line, name, value);
    // The first four change state that a running search uses: they are
    // applied only while no search thread runs.
    if (strcmp(name, "NalimovPath") == 0) {
        finishLastSearch();
        snprintf(optionNalimovPath, sizeof(optionNalimovPath), "%s", value);
        initializeTablebases(optionNalimovPath);
    } else if (strcmp(name, "NalimovCache") == 0) {
        finishLastSearch();
        optionNalimovCacheMb = parseBoundedInt(value, 1, 1, 64);
        setTablebaseCacheSize(optionNalimovCacheMb);
    } else if (strcmp(name, "Hash") == 0) {
        finishLastSearch();
        setHashTableSizeMb(
            static_cast<uint32_t>(parseBoundedInt(value, MIN_HASH_MB, MIN_HASH_MB, MAX_HASH_MB)));
    } else if (strcmp(name, "Number Of Threads") == 0) {
        finishLastSearch();
        setNumberOfThreads(parseBoundedInt(value, 1, 1, MAX_SEARCH_THREADS));
    } else if (strcmp(name, "Threat Limit") == 0) {
        // The threat limit and the piece values are read by running searches.
        storeRelaxed(threatLimit, parseBoundedInt(value, 1, DEFAULT_THREAT_LIMIT, THREAT_LIMIT_MAX));
    } else {
        for (const ValueOption& option : valueOptions) {
            if (strcmp(name, option.name) == 0) {
                storeRelaxed(*option.value, parseValueOption(value, option.defaultValue));
                break;
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------- position

Move parseCoordinateMove(const char* token) {
    if (strlen(token) < 4) {
        return NO_MOVE;
    }
    int32_t from = parseSquare(token[0], token[1]);
    int32_t to = parseSquare(token[2], token[3]);
    if (from == NO_SQUARE || to == NO_SQUARE) {
        return NO_MOVE;
    }
    int32_t promotion = 0;
    switch (token[4]) {
    case 'q': case 'Q': promotion = QUEEN; break;
    case 'r': case 'R': promotion = ROOK; break;
    case 'b': case 'B': promotion = BISHOP; break;
    case 'n': case 'N': promotion = KNIGHT; break;
    default: break;
    }
    return packMove(from, to, promotion);
}

// The FEN text of a "position" line into fen (PGN_TAG_SIZE bytes): empty for
// the start position. False when the line is refused.
static bool readPositionFen(const char* line, const char* movesWord, char* fen) {
    fen[0] = '\0';
    const char* fenWord = findToken(line, "fen");
    if (fenWord == nullptr) {
        return true;
    }
    if (movesWord != nullptr && movesWord < fenWord) {
        return false;
    }
    const char* start = fenWord + 3;
    size_t length = movesWord != nullptr ? static_cast<size_t>(movesWord - start - 1) : strlen(start);
    char text[UCI_LINE_SIZE];
    if (length >= sizeof(text)) {
        return false;
    }
    memcpy(text, start, length);
    text[length] = '\0';
    trimText(text);
    if (strlen(text) > PGN_TAG_SIZE - 1 || !isValidFen(text)) {
        return false;
    }
    strcpy(fen, text);
    return true;
}

// Appends the moves after "moves" to the game, up to the first malformed
// or illegal one. Returns the number appended.
static int32_t appendPositionMoves(const char* movesWord) {
    int32_t count = 0;
    char token[TOKEN_SIZE];
    const char* rest = getNextToken(movesWord + 5, token, TOKEN_SIZE);
    while (token[0] != '\0') {
        Move move = parseCoordinateMove(token);
        if (move == NO_MOVE || appendMoveToGame(&uciGameRecord, move) != 0) {
            break;
        }
        count++;
        rest = getNextToken(rest, token, TOKEN_SIZE);
    }
    return count;
}

void handlePosition(const char* line) {
    const char* movesWord = findToken(line, "moves");
    char fen[PGN_TAG_SIZE];
    if (!readPositionFen(line, movesWord, fen)) {
        printOrLog("### Position refused: %s ###\n", line);
        return;
    }
    resetGameRecord(&uciGameRecord);
    if (fen[0] != '\0') {
        strcpy(uciGameRecord.fen, fen);
        strcpy(uciGameRecord.setUp, "1");
    }
    if (movesWord == nullptr) {
        return;
    }
    int32_t count = appendPositionMoves(movesWord);
    // A game shorter by more than one move is a new game.
    if (count < previousMoveCount - 1) {
        storeRelaxed<uint8_t>(newGameFlag, 1);
        uciSearchContext.previousMoveValue = 0;
    }
    previousMoveCount = count;
}

static bool handlePositionCommand(const char* line) {
    handlePosition(line);
    return true;
}

// ---------------------------------------------------------------- go

// A clock value of "go": missing gives defaultValue, a negative value 0.
static int64_t readClockValue(const char* line, const char* keyword, int64_t defaultValue) {
    int64_t value = getIntegerAfterToken(line, keyword, defaultValue);
    return value < 0 ? 0 : value > MAX_CLOCK_MS ? MAX_CLOCK_MS : value;
}

// "depth N" and "nodes N": the limits of a search without time limit. A
// keyword without a number sets no limit.
static void readDepthAndNodeLimits(const char* line) {
    int64_t n = 0;
    if (readNumberAfterToken(line, "depth", &n)) {
        engineStatus.depthLimit =
            static_cast<int32_t>(n < 1 ? 1 : n > MAX_SEARCH_DEPTH ? MAX_SEARCH_DEPTH : n);
    }
    if (readNumberAfterToken(line, "nodes", &n)) {
        engineStatus.nodeLimit = static_cast<uint64_t>(n < 1 ? 1 : n);
    }
}

void readGoParameters(const char* line, int32_t moveNumber) {
    uciSearchTask.kind = TASK_BEST_MOVE;
    engineStatus.analysing = 0;
    engineStatus.depthLimit = 0;
    engineStatus.nodeLimit = 0;
    if (findToken(line, "depth") != nullptr || findToken(line, "nodes") != nullptr) {
        engineStatus.timeMode = TIME_MODE_UNLIMITED;
        readDepthAndNodeLimits(line);
    } else if (findToken(line, "mate") != nullptr) {
        int64_t moves = getIntegerAfterToken(line, "mate", 1);
        uciSearchTask.kind = TASK_MATE;
        uciSearchTask.mateMoves = static_cast<int32_t>(
            moves < 1 ? 1 : moves > MAX_GO_MATE_MOVES ? MAX_GO_MATE_MOVES : moves);
        engineStatus.timeMode = TIME_MODE_UNLIMITED;
    } else if (findToken(line, "movetime") != nullptr) {
        engineStatus.timeMode = TIME_MODE_TIMED;
        for (TimeControl& control : engineStatus.timeControl) {
            control.timeLeft = -1;
            control.increment = readClockValue(line, "movetime", 5000);
        }
    } else if (findToken(line, "infinite") != nullptr) {
        engineStatus.timeMode = TIME_MODE_UNLIMITED;
        engineStatus.analysing = 1;
    } else {
        int64_t movesToGo = readClockValue(line, "movestogo", 0);
        engineStatus.timeMode = TIME_MODE_TIMED;
        TimeControl* white = &engineStatus.timeControl[WHITE];
        TimeControl* black = &engineStatus.timeControl[BLACK];
        white->timeLeft = readClockValue(line, "wtime", 1000);
        white->increment = readClockValue(line, "winc", 0);
        black->timeLeft = readClockValue(line, "btime", 1000);
        black->increment = readClockValue(line, "binc", 0);
        for (TimeControl& control : engineStatus.timeControl) {
            control.movesPlayed = moveNumber - 1;
            control.movesToGo = movesToGo > 0 ? movesToGo + moveNumber - 1 : 0;
        }
    }
}

// Moves left until the end of the moves-to-go control.
static int64_t getMovesLeft(const TimeControl* control) {
    return control->movesToGo - control->movesPlayed % control->movesToGo;
}

int64_t calculateTimeTarget(const TimeControl* control) {
    if (control->timeLeft < 0) {
        return 2 * control->increment;
    }
    if (control->movesToGo > 0) {
        return control->timeLeft / std::max(getMovesLeft(control), MIN_MOVES_LEFT_TARGET);
    }
    if (control->increment > 0) {
        return control->increment + control->timeLeft / 20;
    }
    return control->timeLeft / 30;
}

int64_t calculateTimeLimit(const TimeControl* control) {
    if (control->timeLeft < 0) {
        return control->increment;
    }
    if (control->movesToGo > 0) {
        return control->timeLeft * 5 / std::max(getMovesLeft(control), MIN_MOVES_LEFT_LIMIT);
    }
    int64_t a = std::max(control->timeLeft + control->increment - 2250, control->timeLeft / 10);
    int64_t b = control->increment + control->timeLeft / 4;
    return std::min(a, b);
}

// 95 % of an allocated time, at least 1 ms.
static int64_t scaleAllocatedTime(int64_t milliseconds) {
    return std::max<int64_t>(1, milliseconds * 95 / 100);
}

void allocateSearchTime(SearchContext* context) {
    if (engineStatus.timeMode != TIME_MODE_TIMED) {
        context->timeTarget = 0;
        context->timeLimit = 0;
        return;
    }
    const TimeControl* control = &engineStatus.timeControl[engineStatus.engineColour];
    context->timeTarget = scaleAllocatedTime(calculateTimeTarget(control));
    context->timeLimit = scaleAllocatedTime(calculateTimeLimit(control));
}

void handleGo(const char* line) {
    // The task and the driver's context change only once no thread of the
    // last search runs.
    finishLastSearch();
    engineStatus.searching = 1;
    SearchContext* context = &uciSearchContext;
    setupPositionFromGame(context, &uciGameRecord);
    // A search that registers no move (a mate search without a mate)
    // reports from these.
    context->bestMove = NO_MOVE;
    context->pv.length = 0;
    context->pvValue = 0;
    context->iterationDepth = 0;
    context->selDepth = 0;
    context->tbHits = 0;
    engineStatus.engineColour = context->position.activeColor;
    readGoParameters(line, context->position.moveNumber);
    uint8_t ponder = findToken(line, "ponder") != nullptr;
    context->ponderMode = ponder;
    engineStatus.pondering = ponder;
    allocateSearchTime(context);
    context->depthLimit = engineStatus.depthLimit;
    context->nodeLimit = engineStatus.nodeLimit;
    engineStatus.bestMoveSent = 0;
    context->drawValue[WHITE] = 0;
    context->drawValue[BLACK] = 0;
    startSearchThreads(&uciSearchTask);
}

static bool handleGoCommand(const char* line) {
    handleGo(line);
    return true;
}

// ---------------------------------------------------------------- stop, ponderhit, quit

static bool handleStop(const char*) {
    if (engineStatus.searching) {
        stopSearchThreads();
    } else if (isBestMoveHeldBack()) {
        reportBestMove(getMainSearchContext());
    } else {
        sendToGui("readyok");
    }
    return true;
}

static bool handlePonderhit(const char*) {
    if (engineStatus.pondering) {
        engineStatus.pondering = 0;
        SearchContext* main = getMainSearchContext();
        uint8_t timeUp = loadRelaxed(main->timeUp);
        uint8_t unstable =
            loadRelaxed(main->unstable);
        if (timeUp && !unstable) {
            setTerminateFlags();
        } else {
            clearPonderModeAllThreads();
        }
    } else if (isBestMoveHeldBack()) {
        reportBestMove(getMainSearchContext());
    }
    return true;
}

static bool handleQuit(const char*) {
    // The process ends without waiting for the threads.
    stopSearchThreads();
    return false;
}

struct UciCommand {
    const char* name;
    bool (*handle)(const char* line);
};

// In the order in which a command word is compared.
static const UciCommand uciCommands[] = {
    {"uci", handleUci},
    {"isready", handleIsready},
    {"ucinewgame", handleUcinewgame},
    {"setoption", handleSetoption},
    {"position", handlePositionCommand},
    {"stop", handleStop},
    {"ponderhit", handlePonderhit},
    {"go", handleGoCommand},
    {"quit", handleQuit},
};

// The first word of the line (cut to the size of a line, UCI_LINE_SIZE
// bytes); white space inside braces does not end it.
static void getCommandWord(const char* line, char* word) {
    bool insideBraces = false;
    size_t count = 0;
    for (; line[count] != '\0' && count < UCI_LINE_SIZE - 1; count++) {
        char c = line[count];
        if (c == '{') {
            insideBraces = true;
        } else if (c == '}') {
            insideBraces = false;
        } else if (!insideBraces && isWhiteSpace(c)) {
            break;
        }
        word[count] = c;
    }
    word[count] = '\0';
    trimText(word);
}

bool handleUciCommand(const char* line) {
    char word[UCI_LINE_SIZE];
    getCommandWord(line, word);
    for (const UciCommand& command : uciCommands) {
        if (strcmp(word, command.name) == 0) {
            return command.handle(line);
        }
    }
    return true;
}

// The loop returns holding the output mutex: the process ends then, and a
// search thread that still runs must not write to standard output while the
// process exits and flushes it.
void runUciLoop() {
    char line[UCI_LINE_SIZE];
    while (fgets(line, sizeof(line), stdin) != nullptr) {
        trimText(line);
        lockOutput();
        if (!handleUciCommand(line)) {
            return;
        }
        unlockOutput();
    }
    lockOutput();
}

// Xboard module: the UCI driver: command loop, options and protocol output.
#include "engine/uci.h"

#include "board/tools.h"
#include "engine/evaluation.h"
#include "engine/hash.h"
#include "engine/search.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

EngineStatus engineStatus;

int32_t optionNumberOfThreads = 1;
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

int32_t initXboardModule() {
    engineStatus.searching = 0;
    engineStatus.pondering = 0;
    engineStatus.bestMoveSent = 1;
    return 0;
}

// ---------------------------------------------------------------- output

void lockOutput() {
    pthread_mutex_lock(&outputMutex);
}

void unlockOutput() {
    pthread_mutex_unlock(&outputMutex);
}

void sendToGui(const char* format, ...) {
    char buffer[4096];
    va_list arguments;
    va_start(arguments, format);
    char* text = formatArguments(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    fprintf(stdout, "%s\n", text);
    fflush(stdout);
    if (text != buffer) {
        free(text);
    }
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

int64_t getIntegerAfterToken(const char* text, const char* keyword, int64_t defaultValue) {
    const char* found = findToken(text, keyword);
    if (found == nullptr) {
        return defaultValue;
    }
    char token[TOKEN_SIZE];
    getNextToken(found + strlen(keyword), token, TOKEN_SIZE);
    return strtoll(token, nullptr, 10);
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

// Search threads may read the piece values, the threat limit and the
// new-game flag while the loop writes them.
static void storeShared(int32_t* variable, int32_t value) {
    std::atomic_ref<int32_t>(*variable).store(value, std::memory_order_relaxed);
}

static bool handleUci(const char*) {
    sendToGui("id name Corvane " CORVANE_VERSION);
    sendToGui("id author the Corvane developers");
    sendToGui("option name Hash type spin default 16 min 8 max 4096");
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
    std::atomic_ref<uint8_t>(newGameFlag).store(1, std::memory_order_relaxed);
    return true;
}

// Options that a running search uses are changed only while no search
// thread runs. No search threads exist yet, so there is nothing to wait for.
static void waitForSearchToEnd() {}

static bool handleSetoption(const char* line) {
    char name[OPTION_TEXT_SIZE];
    char value[OPTION_TEXT_SIZE];
    parseSetoptionNameValue(line, name, value);
    if (strcmp(name, "NalimovPath") == 0) {
        waitForSearchToEnd();
        snprintf(optionNalimovPath, sizeof(optionNalimovPath), "%s", value);
    } else if (strcmp(name, "NalimovCache") == 0) {
        waitForSearchToEnd();
        optionNalimovCacheMb = parseBoundedInt(value, 1, 1, 64);
    } else if (strcmp(name, "Hash") == 0) {
        waitForSearchToEnd();
        setHashTableSizeMb(static_cast<uint32_t>(parseBoundedInt(value, 8, 8, 4096)));
    } else if (strcmp(name, "Number Of Threads") == 0) {
        waitForSearchToEnd();
        optionNumberOfThreads = parseBoundedInt(value, 1, 1, MAX_SEARCH_THREADS);
    } else if (strcmp(name, "Threat Limit") == 0) {
        storeShared(&threatLimit, parseBoundedInt(value, 1, DEFAULT_THREAT_LIMIT, THREAT_LIMIT_MAX));
    } else {
        for (const ValueOption& option : valueOptions) {
            if (strcmp(name, option.name) == 0) {
                storeShared(option.value, parseValueOption(value, option.defaultValue));
                break;
            }
        }
    }
    return true;
}

// "stop" and "ponderhit" act on the search; until the search threads exist
// the driver is always idle with its best move reported.
static bool handleStop(const char*) {
    if (engineStatus.searching) {
        engineStatus.pondering = 0;
    } else if (engineStatus.bestMoveSent) {
        sendToGui("readyok");
    }
    // Held back (searching 0, bestMoveSent 0): the reporter prints the held
    // back best move; it comes with the search.
    return true;
}

static bool handlePonderhit(const char*) {
    // Pondering turns into an ordinary search; in the held-back state the
    // reporter prints the held back best move. Both come with the search.
    engineStatus.pondering = 0;
    return true;
}

static bool handleQuit(const char*) {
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
    // "position" comes here with the driver's game record.
    {"stop", handleStop},
    {"ponderhit", handlePonderhit},
    // "go" comes here with the search threads.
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

void runUciLoop() {
    char line[UCI_LINE_SIZE];
    bool running = true;
    while (running && fgets(line, sizeof(line), stdin) != nullptr) {
        trimText(line);
        lockOutput();
        running = handleUciCommand(line);
        unlockOutput();
    }
}

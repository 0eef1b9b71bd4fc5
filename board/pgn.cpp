// Pgn module: game records and move trees, SAN move text, PGN reading and
// writing, and the index of the games in a PGN file.
#include "board/pgn.h"

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/io.h"
#include "board/movegeneration.h"
#include "board/position.h"
#include "board/tools.h"


// ================================================================ game records

// The tag names in record order, and where each value lives in the record.
static const char* const pgnTagNames[PGN_TAG_COUNT] = {
    "Event", "Site", "Date", "Round", "White", "Black", "Result", "SetUp", "FEN",
    "WhiteTitle", "BlackTitle", "WhiteElo", "BlackElo", "ECO", "NIC", "TimeControl",
    "Termination"};

static const size_t pgnTagOffsets[PGN_TAG_COUNT] = {
    offsetof(GameRecord, event), offsetof(GameRecord, site), offsetof(GameRecord, date),
    offsetof(GameRecord, round), offsetof(GameRecord, white), offsetof(GameRecord, black),
    offsetof(GameRecord, result), offsetof(GameRecord, setUp), offsetof(GameRecord, fen),
    offsetof(GameRecord, whiteTitle), offsetof(GameRecord, blackTitle),
    offsetof(GameRecord, whiteElo), offsetof(GameRecord, blackElo), offsetof(GameRecord, eco),
    offsetof(GameRecord, nic), offsetof(GameRecord, timeControl),
    offsetof(GameRecord, termination)};

static char* gameTag(GameRecord* game, int32_t index) {
    return reinterpret_cast<char*>(game) + pgnTagOffsets[index];
}

static const char* gameTag(const GameRecord* game, int32_t index) {
    return reinterpret_cast<const char*>(game) + pgnTagOffsets[index];
}

void clearGameRecord(GameRecord* game) {
    game->fen[0] = '\0';
    game->setUp[0] = '\0';
    game->movetext = nullptr;
    game->firstMove = nullptr;
    game->lastMove = nullptr;
}

void resetGameRecord(GameRecord* game) {
    free(game->movetext);
    freeMoveNodes(game->firstMove);
    clearGameRecord(game);
}

void freeGameRecord(GameRecord* game) {
    if (game == nullptr) {
        return;
    }
    resetGameRecord(game);
    free(game);
}

MoveNode* newMoveNode(const Position* position, MoveNode* parent) {
    MoveNode* node = static_cast<MoveNode*>(malloc(sizeof(MoveNode)));
    if (node == nullptr) {
        return nullptr;
    }
    node->from = -1;
    node->to = -1;
    node->promotion = 0;
    node->position = *position;
    node->parent = parent;
    node->next = nullptr;
    node->alternative = nullptr;
    node->comment = nullptr;
    node->glyphs = nullptr;
    return node;
}

// Frees the tree without recursion, so that neither a long game nor a long
// chain of variations can exhaust the stack: a node that has an alternative
// is rotated below it (the alternative takes its place and the node becomes
// the last of the alternative's line), and a node without one is freed.
void freeMoveNodes(MoveNode* node) {
    while (node != nullptr) {
        MoveNode* alternative = node->alternative;
        if (alternative != nullptr) {
            node->alternative = alternative->next;
            alternative->next = node;
            node = alternative;
        } else {
            MoveNode* next = node->next;
            free(node->comment);
            free(node->glyphs);
            free(node);
            node = next;
        }
    }
}

Move getNodeMove(const MoveNode* node) {
    return packMove(node->from, node->to, node->promotion);
}

int32_t appendMoveToGame(GameRecord* game, Move move) {
    SearchContext context = {};
    setupPositionFromGame(&context, game);
    if (!isLegalMove(&context.position, move)) {
        return -1;
    }
    MoveNode* node = newMoveNode(&context.position, game->lastMove);
    if (node == nullptr) {
        return -1;
    }
    node->from = getFromSquare(move);
    node->to = getToSquare(move);
    node->promotion = getPromotionPiece(move);
    if (game->lastMove != nullptr) {
        game->lastMove->next = node;
    } else {
        game->firstMove = node;
    }
    game->lastMove = node;
    return 0;
}

void appendVariation(MoveNode* node, MoveNode* variation) {
    MoveNode* last = node;
    while (last->alternative != nullptr) {
        last = last->alternative;
    }
    last->alternative = variation;
    variation->parent = last->parent;
}

// Makes a game move on the context and counts the move number on after a
// Black move (making a move does not count move numbers).
static void makeGameMove(SearchContext* context, Move move) {
    makeMove(context, move);
    if (context->position.activeColor == WHITE) {
        context->position.moveNumber++;
    }
}

void setupPositionFromGame(SearchContext* context, const GameRecord* game) {
    const MoveNode* last = game->lastMove;
    int32_t entry = KEY_HISTORY_GAME - 1;
    if (last != nullptr) {
        setContextPosition(context, &last->position);
        makeGameMove(context, getNodeMove(last));
        Position reached = context->position;
        setContextPosition(context, &reached);
        resetSearchContext(context);
        for (const MoveNode* node = last; node != nullptr && entry >= 0; node = node->parent) {
            context->keyHistory[entry--] = node->position.hashValue;
        }
    } else {
        setupPositionFromFen(context, game->setUp[0] != '\0' ? game->fen : START_POSITION_FEN);
    }
    // Entries that this game did not write must not be mistaken for
    // positions of it by the repetition test.
    for (; entry >= 0; entry--) {
        context->keyHistory[entry] = 0;
    }
}

void gameFromPv(const SearchContext* context, GameRecord* game) {
    resetGameRecord(game);
    writeFen(&context->startPosition, game->fen);
    strcpy(game->setUp, "1");
    int32_t count = context->pv.length < 8 ? context->pv.length : 8;
    for (int32_t i = 0; i < count; i++) {
        if (appendMoveToGame(game, context->pv.moves[i]) != 0) {
            break;
        }
    }
}

// ================================================================ SAN

char sanPieceLetter[16];

int32_t initPgnModule() {
    static const char letters[16] = {0,   0,   0,   0,   'K', 'K', 'R', 'R',
                                     'N', 'N', 'B', 'B', 'P', 'P', 'Q', 'Q'};
    memcpy(sanPieceLetter, letters, sizeof(sanPieceLetter));
    return 0;
}

void moveToSan(SearchContext* context, Move move, char* buffer) {
    const Position* position = &context->position;
    int32_t from = getFromSquare(move);
    int32_t to = getToSquare(move);
    int32_t promotion = getPromotionPiece(move);
    char fromText[SQUARE_TEXT_SIZE];
    char toText[SQUARE_TEXT_SIZE];
    squareToText(from, fromText);
    squareToText(to, toText);
    if (!isLegalMove(position, move)) {
        snprintf(buffer, SAN_BUFFER_SIZE, "(illegal move: %s-%s)", fromText, toText);
        return;
    }

    const char* checkMark = "";
    makeMove(context, move);
    if (!isNotInCheck(&context->position)) {
        StagedMoveList replies;
        generateLegalMoves(context, &replies);
        checkMark = replies.count > 0 ? "+" : "#";
    }
    unmakeMove(context);

    int32_t mover = position->piece[from];
    char letter[2] = {0, 0};
    char disambiguation[SQUARE_TEXT_SIZE] = {0, 0, 0};
    const char* capture = "";
    const char* target = toText;
    char promotionText[3] = {0, 0, 0};
    if (pieceType(mover) == PAWN) {
        if (fileOf(from) != fileOf(to)) {
            disambiguation[0] = fromText[0];
            capture = "x";
        }
        if (promotion != 0) {
            promotionText[0] = '=';
            promotionText[1] = sanPieceLetter[promotion];
        }
    } else if (pieceType(mover) == KING && distance[from][to] > 1) {
        target = fileOf(to) == 6 ? "O-O" : "O-O-O";
    } else {
        letter[0] = sanPieceLetter[mover];
        if (position->piece[to] != NO_PIECE) {
            capture = "x";
        }
        int32_t ambiguity = getSanAmbiguity(context, move);
        if (ambiguity == 7) {
            strcpy(disambiguation, fromText);
        } else if (ambiguity == 3) {
            disambiguation[0] = fromText[1];
        } else if (ambiguity & 1) {
            disambiguation[0] = fromText[0];
        }
    }
    snprintf(buffer, SAN_BUFFER_SIZE, "%s%s%s%s%s%s", letter, disambiguation, capture, target,
             promotionText, checkMark);
}

int32_t getSanAmbiguity(SearchContext* context, Move move) {
    const Position* position = &context->position;
    int32_t from = getFromSquare(move);
    int32_t to = getToSquare(move);
    int32_t promotion = getPromotionPiece(move);
    int32_t mover = position->piece[from];
    Bitboard rivals = getAttackers(position, to, pieceColor(mover), position->allPieces) &
                      position->piecesOfCode[mover] & ~squareBit[from];
    int32_t ambiguity = 0;
    for (int32_t rival = popHighestSquare(&rivals); rival != NO_SQUARE;
         rival = popHighestSquare(&rivals)) {
        if (!isLegalMove(position, packMove(rival, to, promotion))) {
            continue;
        }
        ambiguity |= 1;
        if (fileOf(rival) == fileOf(from)) {
            ambiguity |= 2;
        }
        if (rankOf(rival) == rankOf(from)) {
            ambiguity |= 4;
        }
    }
    return ambiguity;
}

Move parseSanMove(const char* token, const Position* position) {
    char text[16];
    int32_t length = 0;
    while (length < 15 && token[length] != '\0' &&
           !isWhiteSpace(token[length]) &&
           strchr("+#!?)", token[length]) == nullptr) {
        text[length] = token[length];
        length++;
    }
    text[length] = '\0';
    switch (text[0]) {
    case 'K':
        return parsePieceMove(position, text, KING);
    case 'Q':
        return parsePieceMove(position, text, QUEEN);
    case 'R':
        return parsePieceMove(position, text, ROOK);
    case 'B':
        return parsePieceMove(position, text, BISHOP);
    case 'N':
        return parsePieceMove(position, text, KNIGHT);
    case 'O':
        return parseCastlingMove(position, text);
    default:
        if (text[0] >= 'a' && text[0] <= 'h') {
            return parsePawnMove(position, text);
        }
        return NO_MOVE;
    }
}

Move parseCastlingMove(const Position* position, const char* text) {
    int32_t king = position->activeColor == WHITE ? E1 : E8;
    if (strcmp(text, "O-O") == 0) {
        return packMove(king, king + 2, 0);
    }
    return packMove(king, king - 2, 0);
}

Move parsePieceMove(const Position* position, const char* text, int32_t pieceType) {
    int32_t length = static_cast<int32_t>(strlen(text));
    if (length <= 2) {
        return NO_MOVE;
    }
    int32_t to = parseSquare(text[length - 2], text[length - 1]);
    if (to == NO_SQUARE) {
        return NO_MOVE;
    }
    int32_t fromFile = -1;
    int32_t fromRank = -1;
    for (int32_t i = 1; i < length - 2; i++) {
        if (text[i] >= 'a' && text[i] <= 'h') {
            fromFile = text[i] - 'a';
        } else if (text[i] >= '1' && text[i] <= '8') {
            fromRank = text[i] - '1';
        }
    }
    if (fromFile >= 0 && fromRank >= 0) {
        return packMove(makeSquare(fromFile, fromRank), to, 0);
    }
    int32_t side = position->activeColor;
    Bitboard candidates = getAttackers(position, to, side, position->allPieces) &
                          position->piecesOfCode[pieceType | side];
    if (fromFile >= 0) {
        candidates &= fileMask[fromFile];
    } else if (fromRank >= 0) {
        candidates &= rankMask[fromRank];
    }
    for (int32_t from = popHighestSquare(&candidates); from != NO_SQUARE;
         from = popHighestSquare(&candidates)) {
        Move move = packMove(from, to, 0);
        if (candidates == 0 || isLegalMove(position, move)) {
            return move;
        }
    }
    return NO_MOVE;
}

Move parsePawnMove(const Position* position, const char* text) {
    int32_t length = static_cast<int32_t>(strlen(text));
    if (length < 2) {
        return NO_MOVE;
    }
    // Ranks per step forward; the from-square must stay on the board.
    int32_t forward = position->activeColor == WHITE ? 1 : -1;
    bool capture = length >= 4 && text[1] == 'x';
    int32_t to = capture ? parseSquare(text[2], text[3]) : parseSquare(text[0], text[1]);
    if (to == NO_SQUARE) {
        return NO_MOVE;
    }
    int32_t fromRank = rankOf(to) - forward;
    if (fromRank < 0 || fromRank > 7) {
        return NO_MOVE;
    }
    int32_t from = makeSquare(capture ? text[0] - 'a' : fileOf(to), fromRank);
    if (!capture && position->piece[from] == NO_PIECE) {
        fromRank -= forward;
        if (fromRank < 0 || fromRank > 7) {
            return NO_MOVE;
        }
        from = makeSquare(fileOf(to), fromRank);
    }
    int32_t promotion = 0;
    if (length >= 4 && text[length - 2] == '=') {
        // Both cases are read, so "e8=n" is a knight, not a queen.
        switch (toupper(static_cast<unsigned char>(text[length - 1]))) {
        case 'R':
            promotion = ROOK;
            break;
        case 'B':
            promotion = BISHOP;
            break;
        case 'N':
            promotion = KNIGHT;
            break;
        default:
            promotion = QUEEN;
            break;
        }
    }
    return packMove(from, to, promotion);
}

// ================================================================ PGN text

// Variations nested deeper than this are skipped when reading: each level
// keeps a search context on the stack.
static const int32_t MAX_VARIATION_DEPTH = 32;

char* formatPgnTag(const char* name, const char* value, char* buffer) {
    if (value[0] == '\0') {
        buffer[0] = '\0';
    } else {
        snprintf(buffer, PGN_TAG_LINE_SIZE, "[%s \"%s\"]\n", name, value);
    }
    return buffer;
}

char* writePgnTags(const GameRecord* game) {
    DynamicString text;
    initString(&text);
    for (int32_t i = 0; i < PGN_TAG_COUNT; i++) {
        char line[PGN_TAG_LINE_SIZE];
        appendText(&text, formatPgnTag(pgnTagNames[i], gameTag(game, i), line));
    }
    return text.start;
}

// The movetext of one line and its variations; the context is only a place
// to write the SAN of each move from its node's position, shared by all
// levels.
static char* writeMovetextLine(const MoveNode* node, const char* result, SearchContext* context) {
    DynamicString text;
    initString(&text);
    bool numberNeeded = true;
    for (; node != nullptr; node = node->next) {
        const Position* position = &node->position;
        if (numberNeeded && position->activeColor == BLACK) {
            appendFormatted(&text, " %d...", position->moveNumber);
        }
        char san[SAN_BUFFER_SIZE];
        setContextPosition(context, position);
        moveToSan(context, getNodeMove(node), san);
        if (position->activeColor == WHITE) {
            appendFormatted(&text, " %d. %s", position->moveNumber, san);
        } else {
            appendFormatted(&text, " %s", san);
        }
        if (node->glyphs != nullptr) {
            appendFormatted(&text, " %s", node->glyphs);
        }
        if (node->comment != nullptr) {
            appendFormatted(&text, " {%s}", node->comment);
        }
        numberNeeded = node->alternative != nullptr;
        if (numberNeeded) {
            char* variation = writeMovetextLine(node->alternative, "", context);
            appendFormatted(&text, " (%s)", variation);
            free(variation);
        }
    }
    if (result[0] != '\0') {
        appendFormatted(&text, " %s", result);
    }
    trimText(text.start);
    wrapText(text.start, 79);
    return text.start;
}

char* getMovetext(const MoveNode* node, const char* result) {
    SearchContext context = {};
    setupPositionFromFen(&context, START_POSITION_FEN);
    // No history table: the SAN writer's mate test reads it as zeros.
    context.historyTables[0] = nullptr;
    return writeMovetextLine(node, result, &context);
}

char* writePgnGame(const GameRecord* game) {
    char* tags = writePgnTags(game);
    // A game without a result still needs a termination marker, or the
    // next game written after it would run into its movetext.
    const char* result = game->result[0] != '\0' ? game->result : "*";
    char* moves = getMovetext(game->firstMove, result);
    DynamicString text;
    initString(&text);
    appendFormatted(&text, "%s\n%s", tags, moves);
    free(tags);
    free(moves);
    return text.start;
}

void readPgnTag(const char* text, const char* name, char* field) {
    field[0] = '\0';
    char pattern[PGN_TAG_SIZE];
    snprintf(pattern, sizeof(pattern), "[%s", name);
    size_t patternLength = strlen(pattern);
    // Only a whole tag name counts: "[White" must not find "[WhiteElo".
    const char* tag = strstr(text, pattern);
    while (tag != nullptr && !isWhiteSpace(tag[patternLength])) {
        tag = strstr(tag + 1, pattern);
    }
    if (tag == nullptr) {
        return;
    }
    const char* open = strchr(tag, '"');
    if (open == nullptr) {
        return;
    }
    const char* close = strstr(open, "\"]");
    if (close == nullptr || close == open) {
        return;
    }
    size_t length = static_cast<size_t>(close - open - 1);
    if (length > PGN_TAG_SIZE - 1) {
        length = PGN_TAG_SIZE - 1;
    }
    memcpy(field, open + 1, length);
    field[length] = '\0';
}

// 0 when the game's initial position may be played from: the start
// position, or a FEN tag that reads as a valid position.
static int32_t checkGameFen(const GameRecord* game) {
    if (game->setUp[0] == '\0') {
        return 0;
    }
    return isValidFen(game->fen) ? 0 : -1;
}

// Where the movetext begins: after the tag lines, at the first empty line
// or at the first line that is not a tag line (whose first character other
// than blanks is not '['), so that movetext straight after the tags is read
// too. NULL when the text holds nothing but tag lines.
static const char* findMovetext(const char* text) {
    const char* line = text;
    for (;;) {
        const char* c = line;
        while (*c == ' ' || *c == '\t' || *c == '\r') {
            c++;
        }
        if (*c == '\0') {
            return nullptr;
        }
        if (*c == '\n') {
            return c;
        }
        if (*c != '[') {
            return line;
        }
        const char* end = strchr(c, '\n');
        if (end == nullptr) {
            return nullptr;
        }
        line = end + 1;
    }
}

int32_t readPgnGame(const char* text, GameRecord* game) {
    for (int32_t i = 0; i < PGN_TAG_COUNT; i++) {
        readPgnTag(text, pgnTagNames[i], gameTag(game, i));
    }
    game->movetext = nullptr;
    game->firstMove = nullptr;
    // Many files give a FEN tag without the SetUp tag; the FEN still sets up
    // the game, for this reader and for every user of the record.
    if (game->setUp[0] == '\0' && game->fen[0] != '\0') {
        strcpy(game->setUp, "1");
    }
    if (checkGameFen(game) != 0) {
        printOrLog("### Invalid FEN tag: %s ###\n", game->fen);
        return -1;
    }
    SearchContext context = {};
    setupPositionFromGame(&context, game);
    const char* start = findMovetext(text);
    if (start == nullptr) {
        return 0;
    }
    size_t length = strlen(start);
    game->movetext = static_cast<char*>(malloc(length + 1));
    if (game->movetext == nullptr) {
        return 0;
    }
    memcpy(game->movetext, start, length + 1);
    trimText(game->movetext);
    int32_t status = 0;
    game->firstMove = parseMovetext(game->movetext, &context.position, &status);
    return status;
}

MoveNode* parseMovetext(const char* text, const Position* position, int32_t* status) {
    int32_t index = 0;
    return parseMovetextTokens(text, &index, position, status);
}

// Skips a variation that is nested too deeply, up to its closing ')' (or the
// end of the text); comments inside it are skipped whole.
static void skipVariation(const char* text, int32_t* index) {
    int32_t depth = 1;
    while (text[*index] != '\0') {
        char c = text[(*index)++];
        if (c == '{') {
            while (text[*index] != '\0' && text[*index] != '}') {
                (*index)++;
            }
        } else if (c == '(') {
            depth++;
        } else if (c == ')' && --depth == 0) {
            return;
        }
    }
}

// Adds a glyph to the glyph text of a node, joined by one blank.
static void addGlyph(MoveNode* node, char* glyph) {
    if (node->glyphs == nullptr) {
        node->glyphs = glyph;
        return;
    }
    size_t oldLength = strlen(node->glyphs);
    size_t length = strlen(glyph);
    char* joined = static_cast<char*>(malloc(oldLength + length + 2));
    if (joined != nullptr) {
        memcpy(joined, node->glyphs, oldLength);
        joined[oldLength] = ' ';
        memcpy(joined + oldLength + 1, glyph, length + 1);
        free(node->glyphs);
        node->glyphs = joined;
    }
    free(glyph);
}

// Castling written with zeros, "0-0" or "0-0-0", at the start of a token
// (not after a digit or '-', so neither move numbers, results nor the tail
// of "0-0-0" match): the SAN text it stands for, or NULL.
static const char* zeroCastlingText(const char* text, int32_t at) {
    if (at > 0 && ((text[at - 1] >= '0' && text[at - 1] <= '9') || text[at - 1] == '-')) {
        return nullptr;
    }
    if (strncmp(text + at, "0-0-0", 5) == 0) {
        return "O-O-O";
    }
    if (strncmp(text + at, "0-0", 3) == 0) {
        return "O-O";
    }
    return nullptr;
}

// Reads one line of movetext and its variations from the shared index.
// A move that cannot be played is reported with one line; the line read so
// far is then released, *status becomes -1 and the result is NULL.
static MoveNode* parseMovetextLine(const char* text, int32_t* index, const Position* position,
                                   int32_t depth, int32_t* status) {
    SearchContext context = {};
    setContextPosition(&context, position);
    resetSearchContext(&context);
    MoveNode* first = nullptr;
    MoveNode* previous = nullptr;
    for (;;) {
        char c = text[*index];
        if (c == '\0') {
            return first;
        }
        (*index)++;
        const char* san = c == '0' ? zeroCastlingText(text, *index - 1) : nullptr;
        if (san == nullptr && strchr(" \r\n0123456789.", c) != nullptr) {
            continue;
        }
        if (c == '{') {
            char* comment = copyUpToDelimiter(text + *index, "}");
            *index += static_cast<int32_t>(strlen(comment));
            if (previous != nullptr) {
                free(previous->comment);
                previous->comment = comment;
            } else {
                free(comment);
            }
        } else if (c == '(') {
            if (previous == nullptr) {
                continue;
            }
            if (depth + 1 >= MAX_VARIATION_DEPTH) {
                skipVariation(text, index);
                continue;
            }
            MoveNode* variation =
                parseMovetextLine(text, index, &previous->position, depth + 1, status);
            if (*status != 0) {
                freeMoveNodes(first);
                return nullptr;
            }
            if (variation != nullptr) {
                appendVariation(previous, variation);
            }
        } else if (c == ')') {
            return first;
        } else if (c == '$') {
            char* glyph = copyUpToDelimiter(text + *index - 1, " )\r\n");
            if (previous != nullptr) {
                addGlyph(previous, glyph);
            } else {
                free(glyph);
            }
        } else if (san != nullptr || strchr("KQRBNOabcdefgh", c) != nullptr) {
            const char* token = text + *index - 1;
            Move move = parseSanMove(san != nullptr ? san : token, &context.position);
            if (san != nullptr && !isLegalMove(&context.position, move)) {
                // Not castling here: the characters are skipped like digits
                // (a double forfeit is written "0-0" in place of a result).
                continue;
            }
            if (!isLegalMove(&context.position, move)) {
                printOrLog("### Illegal move: %s\n", token);
                freeMoveNodes(first);
                *status = -1;
                return nullptr;
            }
            MoveNode* node = newMoveNode(&context.position, previous);
            if (node == nullptr) {
                return first;
            }
            node->from = getFromSquare(move);
            node->to = getToSquare(move);
            node->promotion = getPromotionPiece(move);
            if (previous != nullptr) {
                previous->next = node;
            } else {
                first = node;
            }
            previous = node;
            makeGameMove(&context, move);
            Position reached = context.position;
            setContextPosition(&context, &reached);
            while (text[*index] != '\0' && text[*index] != ')' &&
                   !isWhiteSpace(text[*index])) {
                (*index)++;
            }
        }
    }
}

MoveNode* parseMovetextTokens(const char* text, int32_t* index, const Position* position,
                              int32_t* status) {
    *status = 0;
    return parseMovetextLine(text, index, position, 0, status);
}

// ================================================================ PGN file index

// Game offsets are 64-bit in both builds, so files beyond 2 GB index alike.
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");

static const int32_t PGN_BLOCK_SIZE = 8192;
static const uint64_t PGN_INDEX_GROWTH = 1024;

// The scan state. Its low three bits are the line state: 0 within a line
// with content, 1 at the start of a line, 2 after an empty line (or at the
// start of the file), 3 on a line of blanks that holds a tab. SCAN_MOVETEXT
// is set once the current game has a line other than a tag line; the
// brace-comment depth is counted in units of SCAN_COMMENT.
static const int32_t SCAN_CONTENT = 0;
static const int32_t SCAN_LINE_START = 1;
static const int32_t SCAN_AFTER_EMPTY_LINE = 2;
static const int32_t SCAN_TABBED_LINE = 3;
static const int32_t SCAN_LINE_MASK = 7;
static const int32_t SCAN_MOVETEXT = 8;
static const int32_t SCAN_COMMENT = 16;

int32_t openPgnFile(PgnFile* pgnFile, const char* path) {
    pgnFile->gameOffsets = static_cast<uint64_t*>(malloc(PGN_INDEX_GROWTH * sizeof(uint64_t)));
    pgnFile->capacity = pgnFile->gameOffsets != nullptr ? PGN_INDEX_GROWTH : 0;
    pgnFile->gameCount = 0;
    pgnFile->readFailed = 0;
    pgnFile->file = openRegularFileForReading(path);
    if (pgnFile->gameOffsets == nullptr || pgnFile->file == nullptr) {
        return -1;
    }
    return indexPgnFile(pgnFile);
}

void closePgnFile(PgnFile* pgnFile) {
    free(pgnFile->gameOffsets);
    pgnFile->gameOffsets = nullptr;
    pgnFile->capacity = 0;
    pgnFile->gameCount = 0;
    pgnFile->readFailed = 0;
    if (pgnFile->file != nullptr) {
        fclose(pgnFile->file);
        pgnFile->file = nullptr;
    }
}

int32_t indexPgnFile(PgnFile* pgnFile) {
    FILE* file = pgnFile->file;
    rewind(file);
    int32_t state = SCAN_AFTER_EMPTY_LINE;
    char block[PGN_BLOCK_SIZE];
    for (;;) {
        off_t offset = ftello(file);
        if (offset < 0) {
            return -1;
        }
        size_t length = fread(block, 1, sizeof(block), file);
        if (ferror(file)) {
            return -1;
        }
        // A UTF-8 byte-order mark at the start of the file is no content.
        int32_t skip = offset == 0 && length >= 3 && memcmp(block, "\xef\xbb\xbf", 3) == 0 ? 3 : 0;
        state = scanPgnChunk(pgnFile, state, block + skip, static_cast<int32_t>(length) - skip,
                             static_cast<uint64_t>(offset) + skip);
        if (state < 0) {
            return -1;
        }
        if (length < sizeof(block)) {
            break;
        }
    }
    if (fseeko(file, 0, SEEK_END) != 0) {
        return -1;
    }
    off_t length = ftello(file);
    if (length < 0) {
        return -1;
    }
    pgnFile->gameOffsets[pgnFile->gameCount] = static_cast<uint64_t>(length) + 1;
    return 0;
}

// Records a game starting at the offset; -1 when the index cannot grow.
static int32_t addGameOffset(PgnFile* pgnFile, uint64_t offset) {
    if (pgnFile->gameCount + 1 == pgnFile->capacity) {
        uint64_t capacity = pgnFile->capacity + PGN_INDEX_GROWTH;
        if (capacity > SIZE_MAX / sizeof(uint64_t)) {
            return -1;
        }
        uint64_t* offsets = static_cast<uint64_t*>(
            realloc(pgnFile->gameOffsets, static_cast<size_t>(capacity) * sizeof(uint64_t)));
        if (offsets == nullptr) {
            return -1;
        }
        pgnFile->gameOffsets = offsets;
        pgnFile->capacity = capacity;
    }
    pgnFile->gameOffsets[pgnFile->gameCount++] = offset;
    return 0;
}

// A game starts at a '[' that is the first character other than blanks and
// carriage returns of a line, outside brace comments, when that line follows
// an empty line (a line of blanks, tabs and carriage returns counts as
// empty) or the movetext of the game before: so games are found also when
// no empty line separates them. A '[' after a tab on its line starts none.
// Returns the state after the block, -1 when the index could not grow.
int32_t scanPgnChunk(PgnFile* pgnFile, int32_t state, const char* block, int32_t length,
                     uint64_t blockOffset) {
    for (int32_t i = 0; i < length; i++) {
        char c = block[i];
        if (state >= SCAN_COMMENT) {
            if (c == '{') {
                // Nested braces (which PGN does not have) count up to a bound.
                if (state <= INT32_MAX - SCAN_COMMENT) {
                    state += SCAN_COMMENT;
                }
            } else if (c == '}') {
                state = state >= 2 * SCAN_COMMENT ? state - SCAN_COMMENT
                                                  : (state & SCAN_MOVETEXT) | SCAN_CONTENT;
            }
            continue;
        }
        int32_t line = state & SCAN_LINE_MASK;
        int32_t movetext = state & SCAN_MOVETEXT;
        switch (c) {
        case '\n':
            state = movetext | (line == SCAN_CONTENT ? SCAN_LINE_START : SCAN_AFTER_EMPTY_LINE);
            break;
        case '\r':
        case ' ':
            break;
        case '\t':
            if (line != SCAN_CONTENT) {
                state = movetext | SCAN_TABBED_LINE;
            }
            break;
        case '{':
            // A comment that opens a line is movetext; one inside a line
            // leaves the line as it was (a brace in a tag value).
            state = (line != SCAN_CONTENT ? SCAN_MOVETEXT : movetext) | SCAN_COMMENT;
            break;
        case '[':
            if (line == SCAN_AFTER_EMPTY_LINE || (line == SCAN_LINE_START && movetext != 0)) {
                if (addGameOffset(pgnFile, blockOffset + i) != 0) {
                    return -1;
                }
                movetext = 0;
            }
            state = movetext | SCAN_CONTENT;
            break;
        default:
            state = (line != SCAN_CONTENT ? SCAN_MOVETEXT : movetext) | SCAN_CONTENT;
            break;
        }
    }
    return state;
}

char* readGameText(PgnFile* pgnFile, uint64_t n) {
    if (n < 1 || n > pgnFile->gameCount) {
        return nullptr;
    }
    uint64_t start = pgnFile->gameOffsets[n - 1];
    uint64_t length = pgnFile->gameOffsets[n] - start - 1;
    // The reader indexes a game's text with 32-bit positions.
    if (length >= INT32_MAX) {
        return nullptr;
    }
    char* text = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
    if (text == nullptr) {
        return nullptr;
    }
    size_t read = 0;
    if (fseeko(pgnFile->file, static_cast<off_t>(start), SEEK_SET) == 0) {
        read = fread(text, 1, static_cast<size_t>(length), pgnFile->file);
    }
    // A read error, or a file that has shrunk since it was indexed: the
    // text is not the game that the index found.
    if (read != static_cast<size_t>(length)) {
        pgnFile->readFailed = 1;
        free(text);
        return nullptr;
    }
    text[read] = '\0';
    trimText(text);
    return text;
}

void reportUnreadablePgnFile(const char* path) {
    logReport("### Could not read PGN file '%s'. ###\n", path);
}

GameRecord* loadGameFromPgnFile(PgnFile* pgnFile, uint64_t n) {
    char* text = readGameText(pgnFile, n);
    if (text == nullptr) {
        return nullptr;
    }
    GameRecord* game = static_cast<GameRecord*>(calloc(1, sizeof(GameRecord)));
    if (game != nullptr) {
        clearGameRecord(game);
        if (readPgnGame(text, game) != 0) {
            freeGameRecord(game);
            game = nullptr;
        }
    }
    free(text);
    return game;
}

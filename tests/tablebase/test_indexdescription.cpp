// The index descriptions derived from the table names against the design's
// tables: the configurations of the three- to five-men tables (mover group
// and waiting radices of each side) and the shapes of the six-men functions
// (waiting radix product M and the number of functions of each shape).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tablebase/indexdescription.h"
#include "table_positions.h"

namespace {

// Two index types are pawns, so p appears twice and the pieces sit one place further on than in
// manLetter: the knight is 2 here and 1 there. The two arrays must not be indexed with each
// other's values.
const char typeLetter[INDEX_TYPE_COUNT] = {'p', 'p', 'n', 'b', 'r', 'q'};
const char manLetter[5] = {'p', 'n', 'b', 'r', 'q'};

// The digits as "letters radix, ...", most significant first, or "none".
std::string digitText(const SideDescription& d) {
    std::string text;
    for (int32_t i = 0; i < d.digitCount; i++) {
        text += i > 0 ? ", " : "";
        // The men of one digit are of one kind, so the first man names them all and the count
        // repeats the letter. Two bishops with radix 1830 become "bb 1830".
        text += std::string(d.digit[i].count, manLetter[d.manKind[d.digit[i].man[0]]]);
        text += ' ';
        text += std::to_string(d.digit[i].radix);
    }
    return text.empty() ? "none" : text;
}

// "group kind; digits" in the notation of the configuration table.
std::string descriptionText(const SideDescription& d) {
    std::string group;
    for (int32_t i = 0; i < d.group.group.count; i++) {
        group += typeLetter[d.group.group.type[i]];
    }
    // The letters collected above are completed by the kind of group. A free pawn group gets words
    // on both ends, as in "free pp mirrored", and the default case replaces the letters
    // altogether, so a side without a group reads "none".
    switch (d.groupKind) {
    case MOVER_GROUP: group += d.pawnful ? " pawnful" : " pawnless"; break;
    case MOVER_GROUP_MIRRORED: group += " mirrored"; break;
    case FREE_PAWN_GROUP: group.insert(0, "free ").append(" mirrored"); break;
    default: group = "none"; break;
    }
    return group + "; " + digitText(d);
}

// The piece letters that the variables X, Y, Z of a configuration stand for
// in a table name; empty when the name does not have the configuration.
std::map<char, char> matchConfiguration(const char* pattern, const char* name) {
    std::map<char, char> pieces;
    size_t i = 0;
    for (; pattern[i] != '\0' && name[i] != '\0'; i++) {
        const char p = pattern[i], n = name[i];
        // Kings and pawns must match literally on both sides, so a variable cannot stand for a
        // pawn: kXk does not match kpk.
        if (p == 'k' || p == 'p' || n == 'k' || n == 'p') {
            if (p != n) {
                return {};
            }
        } else if (pieces.count(p) && pieces[p] != n) {
            return {};
        } else {
            pieces[p] = n;
        }
    }
    // The loop ends with the shorter string, and both must end there. Without this check kpk would
    // match the beginning of kpkp.
    if (pattern[i] != name[i]) {
        return {};
    }
    // Patterns such as kpk have no variables and would leave the map empty, which the caller takes
    // as no match. The king entry keeps a successful result from being empty.
    pieces['k'] = 'k';
    return pieces;
}

std::string substitute(const std::string& text, const std::map<char, char>& pieces) {
    std::string result = text;
    for (char& c : result) {
        if (c == 'X' || c == 'Y' || c == 'Z') {
            // With X bound to n, "X pawnful; p 48" becomes "n pawnful; p 48". A variable that the
            // pattern did not bind makes at() throw, so the texts may use just the variables of
            // their pattern.
            c = pieces.at(c);
        }
    }
    return result;
}

// Expands lists of ids and inclusive ranges: "8, 10, 11, 13-15" gives 8, 10, 11, 13, 14, 15.
std::vector<int32_t> idList(const char* text) {
    std::vector<int32_t> ids;
    for (const char* p = text; *p != '\0';) {
        char* end;
        const int32_t first = static_cast<int32_t>(strtol(p, &end, 10));
        int32_t last = first;
        if (*end == '-') {
            last = static_cast<int32_t>(strtol(end + 1, &end, 10));
        }
        for (int32_t id = first; id <= last; id++) {
            ids.push_back(id);
        }
        // Two characters are skipped, the comma and one space, so the lists have to be written
        // with exactly that separator.
        p = *end == ',' ? end + 2 : end;
    }
    return ids;
}

// The two expected texts use the notation of descriptionText, with the variables of the pattern in
// place of piece letters.
struct Configuration {
    const char* pattern;
    const char* ids;
    const char* whiteToMove;
    const char* blackToMove;
};

// The radices count the squares left to the waiting men. A lone piece has 64 - 2 = 62 beside the
// kings, two identical pieces 62 * 61 / 2 = 1891, and a pawn 48, less one for each pawn of the
// mover. In kXpkp with black to move the waiting pawn has 47, and the piece has 60 after the kings
// and both pawns.
const Configuration configurations[] = {
    {"kpk", "1", "p pawnful; none", "free p mirrored; none"},
    {"kXk", "2-5", "X pawnless; none", "none; X 62"},
    {"kpkp", "6", "p pawnful; p 47", "p mirrored; p 47"},
    {"kXkp", "7, 9, 12, 16", "X pawnful; p 48", "p mirrored; X 61"},
    {"kXkY", "8, 10, 11, 13-15, 17-20", "X pawnless; Y 61", "Y pawnless; X 61"},
    {"kppk", "21", "pp pawnful; none", "free pp mirrored; none"},
    {"kXpk", "22, 24, 27, 31", "Xp pawnful; none", "free p mirrored; X 61"},
    {"kXXk", "23, 26, 30, 35", "XX pawnless; none", "none; XX 1891"},
    {"kXYk", "25, 28, 29, 32-34", "XY pawnless; none", "none; X 62, Y 61"},
    {"kppkp", "36", "pp pawnful; p 46", "p mirrored; pp 1081"},
    {"kppkY", "37-40", "pp pawnful; Y 60", "Y pawnful; pp 1128"},
    {"kXpkp", "41, 51, 66, 86", "Xp pawnful; p 47", "p mirrored; X 60, p 47"},
    {"kXpkY", "42-45, 52-55, 67-70, 87-90", "Xp pawnful; Y 60", "Y pawnful; X 60, p 48"},
    {"kXXkp", "46, 61, 81, 106", "XX pawnful; p 48", "p mirrored; XX 1830"},
    {"kXXkY", "47-50, 62-65, 82-85, 107-110", "XX pawnless; Y 60", "Y pawnless; XX 1830"},
    {"kXYkp", "56, 71, 76, 91, 96, 101", "XY pawnful; p 48", "p mirrored; X 61, Y 60"},
    {"kXYkZ", "57-60, 72-75, 77-80, 92-95, 97-100, 102-105", "XY pawnless; Z 60",
     "Z pawnless; X 61, Y 60"},
    {"kpppk", "111", "ppp pawnful; none", "free ppp mirrored; none"},
    {"kXppk", "112, 115, 121, 131", "Xpp pawnful; none", "free pp mirrored; X 60"},
    {"kXXpk", "113, 118, 127, 141", "XXp pawnful; none", "free p mirrored; XX 1830"},
    {"kXXXk", "114, 120, 130, 145", "XXX pawnless; none", "none; XXX 37820"},
    {"kXYpk", "116, 122, 124, 132, 134, 137", "XYp pawnful; none", "free p mirrored; X 61, Y 60"},
    {"kXYYk", "117, 123, 126, 133, 136, 140", "XYY pawnless; none", "none; X 62, YY 1830"},
    {"kXXYk", "119, 128, 129, 142-144", "XXY pawnless; none", "none; XX 1830, Y 62"},
    {"kXYZk", "125, 135, 138, 139", "XYZ pawnless; none", "none; X 62, Y 61, Z 60"},
};

TEST(TablebaseDescriptions, ThreeToFiveMenConfigurations) {
    std::set<int32_t> covered;
    for (const Configuration& c : configurations) {
        for (int32_t id : idList(c.ids)) {
            const char* name = tablebaseDescriptors[id].name;
            const std::map<char, char> pieces = matchConfiguration(c.pattern, name);
            // A mismatch ends the test, because substitute needs the bindings of a successful
            // match.
            ASSERT_FALSE(pieces.empty()) << name << " is not " << c.pattern;
            EXPECT_TRUE(covered.insert(id).second) << name;
            EXPECT_EQ(descriptionText(describeSide(id, WHITE)), substitute(c.whiteToMove, pieces))
                << name << " white to move";
            EXPECT_EQ(descriptionText(describeSide(id, BLACK)), substitute(c.blackToMove, pieces))
                << name << " black to move";
        }
    }
    // Together with the largest id below, 145 distinct matching ids prove that the rows cover 1 to
    // 145 without a gap. A repeated id already fails at the insert.
    EXPECT_EQ(covered.size(), 145u);
    EXPECT_EQ(*covered.rbegin(), 145);
}

// The order and radices of the waiting digits in the design's examples.
TEST(TablebaseDescriptions, PlacementAndWeightOrderOfWaitingMen) {
    const struct {
        const char* name;
        int32_t side;
        const char* digits;
    } examples[] = {
        {"kbbnk", BLACK, "bb 1830, n 62"}, // the knight is placed first
        {"kbnnk", BLACK, "b 62, nn 1830"},
        {"kbbnkn", BLACK, "bb 1770, n 61"},
        {"kbnnkn", BLACK, "b 61, nn 1770"},
        {"kbnkpp", BLACK, "n 60, b 59"},   // ascending rank, the knight placed first
        {"kbpknp", WHITE, "p 47, n 59"},   // ascending rank, the pawn digit first
        {"krbnkn", BLACK, "r 61, b 60, n 59"},
        {"knnknn", WHITE, "nn 1770"},
    };
    for (const auto& e : examples) {
        EXPECT_EQ(digitText(describeSide(tableIdOf(e.name), e.side)), e.digits) << e.name;
    }
}

// A six-men side's shape: (case, side, kind of waiting men, mover pawns).
using Shape = std::tuple<int32_t, int32_t, std::string, int32_t>;

Shape shapeOf(const SideDescription& d) {
    const int32_t id = d.id;
    // The limits follow the order of the ids: two against two without pawns up to 200, two against
    // two with pawns up to 265, then three against one. There the side to move decides whether one
    // man waits (case 3) or three (case 4).
    const int32_t configurationCase = id <= 200 ? 1 : id <= 265 ? 2 : d.side == WHITE ? 3 : 4;
    int32_t pieceDigits = 0, pawns = 0, identical = 0;
    for (int32_t i = 0; i < d.digitCount; i++) {
        if (d.digit[i].kind == PAWN_DIGIT) {
            pawns = d.digit[i].count;
        } else {
            pieceDigits++;
            // Keeps the size of a group of identical pieces and ignores single ones, so 0 means
            // that all waiting pieces differ. The waiting pawns share one digit and are counted
            // apart.
            identical = d.digit[i].count > 1 ? d.digit[i].count : identical;
        }
    }
    std::string kind;
    if (configurationCase <= 2) {
        kind = pawns == 2 ? "pp" : pawns == 1 ? "p + piece" : identical ? "two identical" : "two different";
    } else if (configurationCase == 3) {
        kind = pawns ? "one pawn" : "one piece";
    } else if (pawns == 3) {
        kind = "ppp";
    } else if (pawns == 2) {
        kind = "X + pp";
    } else if (pawns == 1) {
        kind = identical ? "XX + p" : "X + Y + p";
    } else {
        // In case 4 a pair counts the same whether it is the stronger or the weaker part, as the
        // radix is the same: 61 * 1770 = 107970.
        kind = identical == 3 ? "XXX" : identical == 2 ? "X + YY or XX + Y" : "X + Y + Z";
    }
    int32_t moverPawns = 0;
    for (int32_t i = 0; i < d.group.group.count; i++) {
        moverPawns += d.group.group.type[i] == INDEX_TYPE_PAWN;
    }
    return {configurationCase, d.side, kind, moverPawns};
}

// The functions run parallel to moverPawns, and so do the radices unless a single one serves the
// whole row. An added mover-pawn count therefore needs a function count too.
struct ShapeRow {
    int32_t configurationCase;
    int32_t side;
    const char* kind;
    std::vector<int32_t> moverPawns;
    std::vector<uint64_t> waitingRadix; // one for all, or one per mover-pawn count
    std::vector<int32_t> functions;
};

// The products follow from the squares left. Two different pieces have 60 * 59 = 3540, two
// identical ones half of that, and a pawn beside a piece with one mover pawn 47 * 59 = 2773. In
// case 2 the rows count 65 functions with white to move and 60 with black, so the five delegated
// sides are black ones of that case.
const ShapeRow shapeRows[] = {
    {1, WHITE, "two identical", {0}, {1770}, {24}},
    {1, BLACK, "two identical", {0}, {1770}, {20}},
    {1, BLACK, "two different", {0}, {3540}, {35}},
    {1, WHITE, "two different", {0}, {3540}, {31}},
    {2, WHITE, "pp", {2, 1, 0}, {1035, 1081, 1128}, {1, 4, 10}},
    {2, WHITE, "p + piece", {1, 0}, {2773, 2832}, {10, 30}},
    {2, WHITE, "two identical", {1}, {1770}, {6}},
    {2, WHITE, "two different", {1}, {3540}, {4}},
    {2, BLACK, "p + piece", {2, 1, 0}, {2714, 2773, 2832}, {4, 6, 10}},
    {2, BLACK, "two identical", {2, 1}, {1770}, {4, 10}},
    {2, BLACK, "two different", {2, 1}, {3540}, {6, 20}},
    {3, WHITE, "one piece", {0, 1, 2, 3}, {59}, {80, 40, 16, 4}},
    {3, WHITE, "one pawn", {3, 2, 1, 0}, {45, 46, 47, 48}, {1, 4, 10, 20}},
    {4, BLACK, "XXX", {0, 1}, {35990}, {16, 4}},
    {4, BLACK, "X + YY or XX + Y", {0, 1}, {107970}, {48, 12}},
    {4, BLACK, "X + Y + Z", {0, 1}, {215940}, {16, 4}},
    {4, BLACK, "ppp", {0, 1}, {17296, 16215}, {4, 1}},
    {4, BLACK, "X + pp", {0, 1}, {66552, 63779}, {16, 4}},
    {4, BLACK, "XX + p", {0, 1}, {84960, 83190}, {16, 4}},
    {4, BLACK, "X + Y + p", {0, 1}, {169920, 166380}, {24, 6}},
};

TEST(TablebaseDescriptions, SixMenShapes) {
    std::map<Shape, std::set<uint64_t>> radices;
    std::map<Shape, int32_t> functions;
    int32_t delegated = 0;
    for (int32_t id = 146; id <= TABLEBASE_COUNT; id++) {
        for (int32_t side = 0; side < 2; side++) {
            const SideDescription d = describeSide(id, side);
            // Delegated sides are counted but given no shape, so they must not add to the function
            // counts of the rows.
            if (d.delegated) {
                delegated++;
                continue;
            }
            const Shape shape = shapeOf(d);
            radices[shape].insert(d.waitingRadix);
            functions[shape]++;
        }
    }
    EXPECT_EQ(delegated, 5);
    int32_t total = delegated;
    size_t shapes = 0;
    for (const ShapeRow& row : shapeRows) {
        for (size_t i = 0; i < row.moverPawns.size(); i++) {
            const Shape shape{row.configurationCase, row.side, row.kind, row.moverPawns[i]};
            const uint64_t m = row.waitingRadix[row.waitingRadix.size() == 1 ? 0 : i];
            // The set holds each radix seen for the shape, so one side that deviates fails the
            // comparison, as does a shape that was not found at all.
            EXPECT_EQ(radices[shape], std::set<uint64_t>{m})
                << "case " << row.configurationCase << " " << row.kind << " mp " << row.moverPawns[i];
            EXPECT_EQ(functions[shape], row.functions[i])
                << "case " << row.configurationCase << " " << row.kind << " mp " << row.moverPawns[i];
            total += row.functions[i];
            shapes++;
        }
    }
    // Each row entry has its own shape, so an extra key in the map is a shape that no row
    // describes.
    EXPECT_EQ(functions.size(), shapes) << "a shape outside the table";
    // The 295 six-men tables have two sides each. The sum uses the rows' own counts and thus
    // checks the table above for completeness.
    EXPECT_EQ(total, 590);
}

// Normal range = group total x M, plus the en-passant region where both
// sides have pawns (the 3-5 men region sizes of the design).
TEST(TablebaseDescriptions, EnPassantRegionSizes) {
    const struct {
        const char* name;
        int32_t side;
        uint64_t normalRange;
        uint64_t regionSize;
    } regions[] = {
        {"kpkp", WHITE, 81664ull * 47, 1806ull * 14},
        {"kpkp", BLACK, 81664ull * 47, 1806ull * 14},
        {"kppkp", WHITE, 1806671ull * 46, 1806ull * 616},
        {"kppkp", BLACK, 81664ull * 1081, 1806ull * 616},
        {"knpkp", WHITE, 4648581ull * 47, 102748ull * 14},
        {"knpkp", BLACK, 81664ull * 2820, 1806ull * 812},
        {"kppkpp", WHITE, 1806671ull * 1035, 1806ull * 26488},
        {"kpppkp", BLACK, 81664ull * 16215, 1806ull * 13244},
        {"kbbpkp", BLACK, 81664ull * 83190, 1806ull * 23142},
        {"krbpkp", BLACK, 81664ull * 166380, 1806ull * 46284},
        {"kqpkpp", BLACK, 1806671ull * 2714, 1806ull * 35112},
    };
    for (const auto& r : regions) {
        const SideDescription d = describeSide(tableIdOf(r.name), r.side);
        EXPECT_EQ(d.normalRange, r.normalRange) << r.name;
        EXPECT_EQ(d.regionSize, r.regionSize) << r.name;
        EXPECT_EQ(d.indexSpace, r.normalRange + r.regionSize) << r.name;
    }
    int32_t withRegion = 0;
    for (int32_t id = 1; id <= TABLEBASE_COUNT; id++) {
        // Each flag adds 0 or 1. Six tables of up to five men have pawns on both sides, which
        // gives 12 sides. Of the six-men tables, 15 with two against two and 15 with three against
        // one give the other 60, delegated sides included.
        withRegion += describeSide(id, WHITE).enPassant + describeSide(id, BLACK).enPassant;
    }
    EXPECT_EQ(withRegion, 12 + 60);
}

} // namespace

/*
 * Turns the parsed rank file into the ladder and looks up uniform pictures in it. The field tables
 * hold the rules for single values; ReadRankTable applies them to each row, then checks what
 * depends on the row's position or its predecessor. The ladder is built in a local object and
 * handed over only after the last row has passed. LoadRankTable adds the reading of the file and
 * the logging of a refusal.
 */
#include "progression/rank_table.h"

#include "platform/base/field_table.h"
#include "platform/base/log.h"

namespace {
// One row of ranks.json: the rank and the four full-body pictures of its uniform set.
struct UniformSet {
    std::string whiteMan, blackMan, whiteWoman, blackWoman;
};

// Joins both halves of a row while it is parsed; the ladder then keeps ranks and pictures in
// separate lists.
struct RankRow {
    RankScriptebleObject::Rank rank;
    UniformSet uniformSet;
};
}  // namespace

template <>
struct FieldsOf<UniformSet> {
    static constexpr FieldRow<UniformSet> rows[] = {
        Field<&UniformSet::whiteMan>("whiteMan").Required().NonEmpty(),
        Field<&UniformSet::blackMan>("blackMan").Required().NonEmpty(),
        Field<&UniformSet::whiteWoman>("whiteWoman").Required().NonEmpty(),
        Field<&UniformSet::blackWoman>("blackWoman").Required().NonEmpty(),
    };
};

template <>
struct FieldsOf<RankRow> {
    using Rank = RankScriptebleObject::Rank;
    // Two member pointers reach through rank into its member, so those keys sit directly in the
    // row, while the pictures sit in a nested "uniformSet" object.
    static constexpr FieldRow<RankRow> rows[] = {
        Field<&RankRow::rank, &Rank::rankId>("rankId").Required(),
        Field<&RankRow::rank, &Rank::rankName>("rankName").Required().NonEmpty(),
        Field<&RankRow::rank, &Rank::rankExperience>("rankExperience").Required().AtLeast(0),
        Field<&RankRow::rank, &Rank::rankIncreaseEXP>("rankIncreaseEXP").Required().Above(0),
        Field<&RankRow::rank, &Rank::rankIcon>("rankIcon").Required().NonEmpty(),
        Field<&RankRow::rank, &Rank::outline>("outline").Required().NonEmpty(),
        Field<&RankRow::uniformSet>("uniformSet").Required(),
    };
};

const std::string& RankScriptebleObject::RenderSprite(int set, bool isWhite, bool isMale) const {
    // The function returns a reference, so the empty result must outlive the call.
    static const std::string kNone;
    const auto& list = isMale ? (isWhite ? whiteManRenderSprite : blackManRenderSprite)
                              : (isWhite ? whiteWomanRenderSprite : blackWomanRenderSprite);
    if (set < 0 || static_cast<size_t>(set) >= list.size()) return kNone;
    return list[static_cast<size_t>(set)];
}

bool ReadRankTable(const Value& root, RankScriptebleObject& out, std::string& error) {
    const Value* list = root.Find("ranks");
    if (!list || !list->isArray() || list->size() == 0) {
        error = "\"ranks\" must be a list of at least one rank";
        return false;
    }
    RankScriptebleObject read;
    for (size_t i = 0; i < list->size(); ++i) {
        const Value& entry = (*list)[i];
        RankRow row;
        FieldIssues issues;
        ReadFields(entry, row, issues, FieldMode::KeepDefaults);
        // A missing rankId still holds its default 0 and is caught here as well. The entry at
        // index 2 must carry 3 and is given 3 otherwise.
        if (row.rank.rankId != static_cast<int>(i) + 1) {
            issues.push_back({"rankId", "must be the position plus one (" + std::to_string(i + 1) + "), got " +
                                            std::to_string(row.rank.rankId)});
            row.rank.rankId = static_cast<int>(i) + 1;
        }
        const std::string label = RecordLabel(kRankTableFile, "ranks", i, entry, "rankName");
        // Issues are logged before the ladder checks, so a refused ladder still reports the bad
        // fields of the row that stopped it.
        for (const FieldIssue& issue : issues) Log::Error(FieldLine(label, issue));
        // Both readers of the ladder rely on it ascending from 0: the first rank is held by everyone.
        if (i == 0 && row.rank.rankExperience != 0) {
            error = "rank 0: rankExperience must be 0";
            return false;
        }
        // Equal thresholds are refused too: 0, 100, 100 stops at rank 2. A malformed
        // rankExperience keeps 0, so it passes in the first row but is refused in a later one.
        // Testing i first keeps back() off an empty list.
        if (i > 0 && row.rank.rankExperience <= read.ranks.back().rankExperience) {
            error = "rank " + std::to_string(i) + ": rankExperience must be above the previous rank's";
            return false;
        }
        // All five lists grow together, which keeps one index valid for a rank and its pictures.
        // The moves come last because they empty the row that the checks and the label use.
        read.ranks.push_back(std::move(row.rank));
        read.whiteManRenderSprite.push_back(std::move(row.uniformSet.whiteMan));
        read.blackManRenderSprite.push_back(std::move(row.uniformSet.blackMan));
        read.whiteWomanRenderSprite.push_back(std::move(row.uniformSet.whiteWoman));
        read.blackWomanRenderSprite.push_back(std::move(row.uniformSet.blackWoman));
    }
    out = std::move(read);
    return true;
}

bool LoadRankTable(const DataFileReader& read, RankScriptebleObject& out) {
    Value root;
    if (!read || !read(kRankTableFile, root)) return false;
    std::string error;
    if (!ReadRankTable(root, out, error)) {
        Log::Error(std::string("The rank table ") + kRankTableFile + " is wrong: " + error);
        return false;
    }
    return true;
}

#include "progression/rank_table.h"

#include "platform/base/log.h"
#include "platform/storage/save_file.h"

namespace {
bool ReadText(const Value& row, const char* key, std::string& out, std::string& error) {
    const Value* v = row.Find(key);
    if (!v || !v->isString() || v->AsString().empty()) {
        error = std::string(key) + " is missing";
        return false;
    }
    out = v->AsString();
    return true;
}

bool ReadRank(const Value& row, size_t position, RankScriptebleObject::Rank& rank, std::string (&looks)[4],
              std::string& error) {
    if (!row.isObject()) {
        error = "not an object";
        return false;
    }
    if (!ReadText(row, "rankName", rank.rankName, error) || !ReadText(row, "rankIcon", rank.rankIcon, error) ||
        !ReadText(row, "outline", rank.outline, error))
        return false;
    const Value* experience = row.Find("rankExperience");
    if (!experience || !SaveCodec<int>::Read(*experience, rank.rankExperience) || rank.rankExperience < 0) {
        error = "rankExperience must be a whole number of at least 0";
        return false;
    }
    const Value* id = row.Find("rankId");
    if (!id || !SaveCodec<int>::Read(*id, rank.rankId) || rank.rankId != static_cast<int>(position) + 1) {
        error = "rankId must be the position plus one (" + std::to_string(position + 1) + ")";
        return false;
    }
    const Value* multiplier = row.Find("rankIncreaseEXP");
    if (!multiplier || !SaveCodec<float>::Read(*multiplier, rank.rankIncreaseEXP) || !(rank.rankIncreaseEXP > 0.0f)) {
        error = "rankIncreaseEXP must be a number above 0";
        return false;
    }
    const Value* set = row.Find("uniformSet");
    if (!set || !set->isObject()) {
        error = "uniformSet must name the four pictures of the set";
        return false;
    }
    const char* keys[4] = {"whiteMan", "blackMan", "whiteWoman", "blackWoman"};
    for (int i = 0; i < 4; ++i) {
        std::string why;
        if (!ReadText(*set, keys[i], looks[i], why)) {
            error = "uniformSet." + why;
            return false;
        }
    }
    return true;
}
}  // namespace

const std::string& RankScriptebleObject::RenderSprite(int set, bool isWhite, bool isMale) const {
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
        RankScriptebleObject::Rank rank;
        std::string looks[4];
        std::string why;
        if (!ReadRank((*list)[i], i, rank, looks, why)) {
            error = "rank " + std::to_string(i) + ": " + why;
            return false;
        }
        // Both readers of the ladder rely on it ascending from 0: the first rank is held by everyone.
        if (i == 0 && rank.rankExperience != 0) {
            error = "rank 0: rankExperience must be 0";
            return false;
        }
        if (i > 0 && rank.rankExperience <= read.ranks.back().rankExperience) {
            error = "rank " + std::to_string(i) + ": rankExperience must be above the previous rank's";
            return false;
        }
        read.ranks.push_back(std::move(rank));
        read.whiteManRenderSprite.push_back(std::move(looks[0]));
        read.blackManRenderSprite.push_back(std::move(looks[1]));
        read.whiteWomanRenderSprite.push_back(std::move(looks[2]));
        read.blackWomanRenderSprite.push_back(std::move(looks[3]));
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

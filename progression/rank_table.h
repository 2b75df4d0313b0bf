#pragma once
// The rank ladder shared by the menus and the city: eight ranks in ascending order of the experience
// they need, each with its experience multiplier and the uniform set it unlocks (set = rank position).
#include <string>
#include <vector>

#include "progression/data_reader.h"

struct RankScriptebleObject {
    struct Rank {
        std::string rankName;
        int rankExperience = 0;        ///< experience total needed to hold the rank
        std::string rankIcon;          ///< picture of the insignia
        std::string outline;           ///< picture of the highlight around the current rank
        int rankId = 0;                ///< position + 1; also the number of uniform sets unlocked
        float rankIncreaseEXP = 1.0f;  ///< the experience multiplier of the rank
    };

    std::vector<Rank> ranks;
    // Full-body pictures, one per uniform set (index = set = rank position), for the four officer looks.
    std::vector<std::string> whiteManRenderSprite;
    std::vector<std::string> blackManRenderSprite;
    std::vector<std::string> whiteWomanRenderSprite;
    std::vector<std::string> blackWomanRenderSprite;

    // The full-body picture of a set for one look; empty when the set does not exist.
    const std::string& RenderSprite(int set, bool isWhite, bool isMale) const;
};

// Parses {"ranks": [ {...}, ... ]}: ascending experience starting at 0, rankId = position + 1, a
// multiplier above 0 and the four pictures of the rank's uniform set. A malformed field of a rank is
// logged as one error line naming the rank and the field and keeps its default (rankId its position
// + 1), so the ladder keeps its length and each set its rank. A ladder whose experience does not rise
// from 0, or no list at all, would change who holds which rank: it is refused, with the reason in
// error, and out is left untouched.
bool ReadRankTable(const Value& root, RankScriptebleObject& out, std::string& error);
// Reads ranks.json through the loader; logs one error line and leaves out untouched on failure.
bool LoadRankTable(const DataFileReader& read, RankScriptebleObject& out);
inline constexpr const char* kRankTableFile = "ranks.json";

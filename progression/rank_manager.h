#pragma once
// The rank screen of the main menu and the garage: finds the rank the stored experience total holds,
// draws it with the next one, publishes the rank's bonus ("rankEXPBonus") and unlocks its uniform sets.
// Nothing of the rank is kept here between scenes; it is worked out again each time.
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/scene.h"
#include "progression/rank_table.h"

class Image;
class Slider;
class Text;

class RankManager : public Component {
public:
    // One entry of the menu's rank list.
    struct Rank {
        std::string rankName;
        int rankExperience = 0;
        std::string rankIcon;            ///< picture of the insignia
        SceneObject* outline = nullptr;  ///< highlight shown around the current rank; may be unset
        int rankId = 0;
        float rankIncreaseEXP = 1.0f;  ///< shown as "x" and the number
    };

    // The bonus stored for ranks whose own multiplier is below kBonusFloor.
    static constexpr float kBonusFloor = 2.1f;
    static constexpr float kFlooredBonus = 2.0f;
    // The uniform's bonus ("setEXPBonus") of a premium set; the others store 1.
    static constexpr float kPremiumSetBonus = 2.4f;

    std::vector<Rank> rankSystem;       ///< scene data, ascending; not changed once the screen is up
    const Rank* currentRank = nullptr;  ///< points into rankSystem; null until a rank qualifies
    const Rank* nextRank = nullptr;     ///< the following entry, or currentRank itself at the top
    int totalExperience = 0;            ///< the stored total as last read

    Text* experienceText = nullptr;  ///< scene data; each widget may be unset
    Text* currentExperience = nullptr;
    Text* experienceRequired = nullptr;
    Text* rankText = nullptr;
    Text* currentRankText = nullptr;
    Text* nextRankText = nullptr;
    Text* bonusText = nullptr;
    Image* rankImage = nullptr;
    Image* currentRankImage = nullptr;
    Slider* sliderEXP = nullptr;
    // The officer catalogue's UnlockUniformForAll; set by the main menu, unset in the garage.
    std::function<void(int set)> customizeMNG;

    void CheckExperienceRank();
    // Progress bar from the current rank's threshold to the next rank's, at the total.
    void SetSlider();
    void UpdateNewRank();
    void UpdateNextRank();
    void UpdateBonus();
    // Unlocks uniform sets 0 .. rankId - 1 in ascending order, when an officer catalogue is present.
    void UnlcokSets();
    // Stores the rank's multiplier under "rankEXPBonus", floored to kFlooredBonus below kBonusFloor.
    void SetBonus();

private:
    void Awake() override;
};

// What SetBonus stores under "rankEXPBonus" for a rank with this multiplier.
float StoredRankBonus(float rankMultiplier);

// The stored experience bonuses as the reward logic reads them, each kept between 0 (never written) and
// the most the game stores: the ladder's highest stored rank bonus (kFlooredBonus without a ladder) and
// kPremiumSetBonus. A value outside, typed in or from a damaged store, is clamped with one warning.
struct ExperienceBonuses {
    float rank = 0;
    float set = 0;
};
ExperienceBonuses ReadExperienceBonuses(const RankScriptebleObject* ladder);

// The menu's rank list from the shared ladder; outlines are left for the scene to set.
std::vector<RankManager::Rank> MakeRankSystem(const RankScriptebleObject& table);
// A float in its shortest decimal form, as the rank screen shows it: 1.5 reads "1.5", 2 reads "2".
std::string FloatText(float value);

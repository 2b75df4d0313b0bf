#pragma once
// Officer customization in the main menu: the look (man or woman, light or dark skin), the uniform
// catalogue of four parallel lists, the uniforms bought with game money or unlocked by the ranks, and
// the stored choice the city spawns by its asset name.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/scene/scene.h"

class Button;
class Image;
class MenuManager;
class MoneyManager;
class RankManager;
class Slider;
class Text;
class Transform;

// The stats asset of one uniform ("Officers Stats/" + asset name).
struct OfficerStats {
    int officerRank = 0;
    float HP = 0, armor = 0, agility = 0;
};

// Why the last BuyNewSkin did nothing; None when it did something.
enum class CustomizeRefusal { None, NotEnoughMoney };

class CustomizeManager : public Component {
public:
    struct Officer {
        std::string assetName;  ///< "white_male_uniform01": the models and stats are found by it
        int price = 0;          ///< game money
        bool asset = false;     ///< the menu model was looked up (loaded on first display)
        SceneObject* gameObj = nullptr;
        bool forPurchase = false;  ///< premium: unlocked from the start, carries the 2.4 bonus
        int setID = 0;
        bool unlocked = false;
        bool selected = false;
    };

    static constexpr float kPremiumBonus = 2.4f;
    // Sets unlocked from the start in every look.
    static constexpr int kFreeSet = 5, kGiftSetA = 8, kGiftSetB = 9;

    std::vector<Officer> whiteMaleOfficers, whiteFemaleOfficers, blackMaleOfficers, blackFemaleOfficers;

    bool isMale = true, isWhite = true;
    int currentOfficerID = 0;
    SceneObject* currentOfficerObj = nullptr;
    Transform* spawnTransform = nullptr;  ///< the stand
    bool useDestroy = false;

    std::optional<OfficerStats> currentStats;
    Slider *healthBar = nullptr, *armorBar = nullptr, *agilityBar = nullptr;
    Text *healtText = nullptr, *armorText = nullptr, *agilityText = nullptr;
    Slider *healthBarStats = nullptr, *armorBarStats = nullptr, *agilityBarStats = nullptr;
    Text *healtTextStats = nullptr, *armorTextStats = nullptr, *agilityTextStats = nullptr;
    float maxHealth = 100, maxArmor = 100, maxAgility = 100;
    SceneObject* bonusInfoPanel = nullptr;
    Text* bonusEXPText = nullptr;

    SceneObject* customSet = nullptr;  ///< the first-choice controls
    SceneObject* officerStatsPanel = nullptr;
    SceneObject* backButton = nullptr;
    Text* selectText = nullptr;
    Image* selectImage = nullptr;
    Color colorSimple{0.16f, 0.35f, 0.75f, 1};

    MoneyManager* moneyMNG = nullptr;
    RankManager* rankManager = nullptr;
    Text* moneyText = nullptr;
    MenuManager* menuMNG = nullptr;  ///< found when created; choosing an officer returns it to Start
    // The stats asset at a path ("Officers Stats/…"); content binds it. Unset or empty: no stats shown.
    std::function<std::optional<OfficerStats>(const std::string& path)> loadStats;

    CustomizeRefusal lastRefusal = CustomizeRefusal::None;

    void CheckUnlockedSkins();
    void UnlockUniformForAll(int set);
    void LockUniformForAll(int set);
    void LoadOfficers(int step);
    void SelectNextOfficer() { LoadOfficers(+1); }
    void SelectPreviousOfficer() { LoadOfficers(-1); }
    void LoadOficerWithPlace(int index);
    int CheckID(int index) const;
    void UpdateNewOfficer(int index, bool show);
    void ChangeGender(bool male);
    void ChangeSkinColor(bool white);
    void UpdateSelectText();
    void BuyNewSkin();
    void SaveCurrentOfficer();
    void UpdateCustomizeButtons();
    void LoadOldOfficer();
    void SetBonus();
    void UpdateCurrentStats();
    void UpdateCustomizeStats();
    std::vector<Officer>& CheckOfficerSelection();
    const std::vector<Officer>& CheckOfficerSelection() const;
    // The entry shown now, or null for an empty list.
    const Officer* CurrentOfficer() const;

private:
    void Awake() override;
    void ReadLookFrom(const std::string& stored);
    Officer* Current();
};

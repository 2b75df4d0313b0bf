#pragma once
// Every key the game keeps in the preference store and the save file, with its type and default.
// Components read a value when they need it and write it back at once; nothing is cached across scenes.
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class PrefType { Int, Float, String };

struct PrefKey {
    std::string_view name;
    PrefType type;
    int intDefault = 0;
    float floatDefault = 0.0f;
    std::string_view stringDefault;
    bool absentByDefault = false;  // no default value is written; presence itself means something
};

class SaveKeys {
public:
    // Preference store.
    static constexpr std::string_view TotalMoney = "TotalMoney";
    static constexpr std::string_view TotalExperience = "TotalExperience";
    static constexpr std::string_view TempReward = "TempReward";
    static constexpr std::string_view TempExp = "TempExp";
    static constexpr std::string_view TempMissionReward = "TempMissionReward";
    static constexpr std::string_view TempMissionExp = "TempMissionExp";
    static constexpr std::string_view RankEXPBonus = "rankEXPBonus";
    static constexpr std::string_view SetEXPBonus = "setEXPBonus";
    static constexpr std::string_view CurrentMission = "CurrentMission";
    static constexpr std::string_view CarFollowID = "CarFollowID";
    static constexpr std::string_view HostageRegion = "HostageRegion";
    static constexpr std::string_view ShootingRegion = "ShootingRegion";
    static constexpr std::string_view HasSavedPosition = "hasSavedPosition";
    static constexpr std::string_view PlayerOfficer = "PlayerOfficer";
    static constexpr std::string_view PlayerOfficerID = "PlayerOfficerID";
    static constexpr std::string_view CharSelected = "CharSelected";
    static constexpr std::string_view FirstTime = "FirstTime";
    static constexpr std::string_view RateUs = "RateUs";
    static constexpr std::string_view UserRatedUs = "UserRatedUs";
    static constexpr std::string_view QualityLevel = "QualityLevel";
    static constexpr std::string_view DayNight = "DayNight";  ///< 0 day, 1 night, 2 the hours pass
    static constexpr std::string_view FrameRate = "FrameRate";
    static constexpr std::string_view ScreenWidth = "ScreenWidth";
    static constexpr std::string_view ScreenHeight = "ScreenHeight";
    static constexpr std::string_view Resolution = "Resolution";
    static constexpr std::string_view Graphics = "Graphics";
    // The player's sound and accessibility options (ints): city noises on (default 1), interface scale in
    // percent (default 100), the colour-blind-safe palette (default 0), captions (default 0).
    static constexpr std::string_view CityNoises = "CityNoises";
    static constexpr std::string_view InterfaceScale = "InterfaceScale";
    static constexpr std::string_view ColourBlindPalette = "ColourBlindPalette";
    static constexpr std::string_view Captions = "Captions";

    // Per-item keys: uniform asset name + "_Skin", instrument name + "_Unlocked" (ints, default 0).
    static constexpr std::string_view SkinSuffix = "_Skin";
    static constexpr std::string_view UnlockedSuffix = "_Unlocked";
    static std::string SkinKey(std::string_view uniformAsset) {
        return std::string(uniformAsset) + std::string(SkinSuffix);
    }
    static std::string UnlockedKey(std::string_view instrument) {
        return std::string(instrument) + std::string(UnlockedSuffix);
    }

    // The officer stored when the city starts and finds no choice.
    static constexpr std::string_view DefaultOfficer = "white_male_uniform01";

    // Save file.
    static constexpr std::string_view CarUpgrades = "carUpgrades";
    static constexpr std::string_view CurrentCar = "currentCar";
    static constexpr std::string_view PlayerSavedPos = "playerSavedPos";
    // Present only while a paid garage change is being written (see progression/purchase_journal.h).
    static constexpr std::string_view PendingPurchase = "pendingPurchase";

    // The fixed keys of the preference store, in the order of the table above.
    static std::span<const PrefKey> All();
    // The key's entry, also for the per-item suffix keys; empty for keys the game does not know.
    static std::optional<PrefKey> Find(std::string_view key);
};

/*
 * Builds the table of preference keys at compile time and looks entries up in it by name. The
 * helpers fill a PrefKey per value type, so each row states just what differs from a zero default.
 * Find scans the table first, then falls back to the per-item suffixes; the save file's own keys
 * match neither and come back empty.
 */
#include "core/save_keys.h"

#include <array>

#include "platform/scene/camera.h"

namespace {
constexpr PrefKey Int(std::string_view name, int def = 0) { return {name, PrefType::Int, def, 0.0f, {}, false}; }
// The 0 is only a filler: SettingsManager captures the native screen size while both size keys are
// missing, so writing a 0 there would block the capture.
constexpr PrefKey IntAbsent(std::string_view name) { return {name, PrefType::Int, 0, 0.0f, {}, true}; }
constexpr PrefKey Float(std::string_view name) { return {name, PrefType::Float, 0, 0.0f, {}, false}; }
constexpr PrefKey FloatAbsent(std::string_view name, float def) { return {name, PrefType::Float, 0, def, {}, true}; }
constexpr PrefKey String(std::string_view name, std::string_view def, bool absent = false) {
    return {name, PrefType::String, 0, 0.0f, def, absent};
}

constexpr std::array kKeys = {
    Int(SaveKeys::TotalMoney),
    Int(SaveKeys::TotalExperience),
    Int(SaveKeys::TempReward),
    Int(SaveKeys::TempExp),
    Int(SaveKeys::TempMissionReward),
    Int(SaveKeys::TempMissionExp),
    Float(SaveKeys::RankEXPBonus),
    Float(SaveKeys::SetEXPBonus),
    Int(SaveKeys::CurrentMission),
    Int(SaveKeys::CarFollowID),
    Int(SaveKeys::HostageRegion),
    Int(SaveKeys::ShootingRegion),
    Int(SaveKeys::HasSavedPosition),
    String(SaveKeys::PlayerOfficer, "", true),  // the city stores DefaultOfficer when it finds none
    Int(SaveKeys::PlayerOfficerID),
    Int(SaveKeys::CharSelected),
    IntAbsent(SaveKeys::FirstTime),
    Int(SaveKeys::RateUs),
    Int(SaveKeys::UserRatedUs),
    Int(SaveKeys::QualityLevel),
    Int(SaveKeys::DayNight),
    Int(SaveKeys::FrameRate, 30),
    IntAbsent(SaveKeys::ScreenWidth),
    IntAbsent(SaveKeys::ScreenHeight),
    String(SaveKeys::Resolution, "High"),
    String(SaveKeys::Graphics, "High"),
    Int(SaveKeys::CityNoises, 1),
    Int(SaveKeys::InterfaceScale, 100),
    Int(SaveKeys::ColourBlindPalette),
    Int(SaveKeys::Captions),
    FloatAbsent(LookSettings::kSensitivityKey, 1.0f),  // the cameras read it; absent is the usual rate
    IntAbsent(LookSettings::kInvertYKey),
};

// The suffix must be strictly shorter than the key: a bare "_Skin" without an item name is
// refused, and the substr offset cannot wrap below zero.
bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() > suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
}  // namespace

std::span<const PrefKey> SaveKeys::All() { return kKeys; }

std::optional<PrefKey> SaveKeys::Find(std::string_view key) {
    for (const PrefKey& k : kKeys)
        if (k.name == key) return k;
    // Here the entry's name views the caller's key, not a literal, so that string must outlive the
    // entry.
    if (EndsWith(key, SkinSuffix) || EndsWith(key, UnlockedSuffix)) return Int(key);
    return std::nullopt;
}

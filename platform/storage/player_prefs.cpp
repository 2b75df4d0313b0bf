/*
 * Passes each call to the preference store of the world current at that moment; nothing is cached
 * here, so the calls follow a change of world.
 */
#include "platform/storage/player_prefs.h"

#include "platform/scene/world.h"
#include "platform/storage/preference_store.h"

namespace PlayerPrefs {
// A key stored as another type gives def; nothing is converted.
int GetInt(std::string_view key, int def) { return World::Current().prefs().GetInt(key, def); }
void SetInt(std::string_view key, int value) { World::Current().prefs().SetInt(key, value); }
float GetFloat(std::string_view key, float def) { return World::Current().prefs().GetFloat(key, def); }
// NaN and infinity are refused and the old value stays.
void SetFloat(std::string_view key, float value) { World::Current().prefs().SetFloat(key, value); }
std::string GetString(std::string_view key, std::string_view def) {
    return World::Current().prefs().GetString(key, def);
}
void SetString(std::string_view key, std::string_view value) { World::Current().prefs().SetString(key, value); }
bool HasKey(std::string_view key) { return World::Current().prefs().HasKey(key); }
void DeleteKey(std::string_view key) { World::Current().prefs().DeleteKey(key); }
}  // namespace PlayerPrefs

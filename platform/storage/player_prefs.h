#pragma once
// The current world's preference store, for game code: every read takes its default, every write is
// committed at once.
#include <string>
#include <string_view>

namespace PlayerPrefs {
int GetInt(std::string_view key, int def = 0);
void SetInt(std::string_view key, int value);
float GetFloat(std::string_view key, float def = 0.0f);
void SetFloat(std::string_view key, float value);
std::string GetString(std::string_view key, std::string_view def = "");
void SetString(std::string_view key, std::string_view value);
bool HasKey(std::string_view key);
void DeleteKey(std::string_view key);
}  // namespace PlayerPrefs

#pragma once
// The preference store: integers, floats and strings under string keys, kept in one SQLite file in the
// data folder (in memory for unit tests). Every write is on disk when the setter returns.
//
// Each key holds one type: the last Set decides it. A read of a key stored with another type returns the
// default, as a read of a missing key does (GetInt("Name") after SetString("Name", …) gives def).
//
// Opening never fails: a file that is not a database is moved aside to "<path>.corrupt" and a fresh store
// is created in its place; a file that cannot be used at all leaves the store in memory for this run.
// Either way one error line says what happened. Single-threaded, like the rest of the engine.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class PreferenceType { Int, Float, String };

class PreferenceStore {
public:
    static std::unique_ptr<PreferenceStore> OpenFile(const std::string& path);
    static std::unique_ptr<PreferenceStore> OpenInMemory();
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    int GetInt(std::string_view key, int def = 0) const;
    void SetInt(std::string_view key, int value);
    float GetFloat(std::string_view key, float def = 0) const;
    // NaN is refused with a warning, so a bad computation cannot poison a stored setting.
    void SetFloat(std::string_view key, float value);
    std::string GetString(std::string_view key, std::string_view def = "") const;
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    // The type the key was last written with; empty when absent.
    std::optional<PreferenceType> TypeOf(std::string_view key) const;
    void DeleteKey(std::string_view key);
    // Every key, sorted.
    std::vector<std::string> Keys() const;

    // The file behind the store; empty when it lives in memory (also after a failed open).
    const std::string& path() const;
    bool isInMemory() const;

private:
    struct Impl;
    explicit PreferenceStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

#pragma once
// The save file: one JSON object of keyed values, each written and read whole.
//
// Every change rewrites the file at once and atomically: the text goes to "<path>.tmp.<pid>" and is synced,
// the file it replaces is kept as "<path>.bak", then the temp file is renamed over the path and the folder
// synced. A crash at any moment leaves a complete, readable save at the path. The temp name carries the
// process id so that two copies of the game on one folder never share it; opening a save removes the
// temp files of processes that no longer run (never the save or its backup).
//
// A file that cannot be read or parsed is reported in one error line and its backup is used instead;
// the bad file stays on disk until the next successful save replaces it. A missing file is an empty save.
//
// Record types plug in by specialising SaveCodec beside their own declaration, for example:
//
//   template <> struct SaveCodec<CarsUpgrades> {
//       static Value Write(const CarsUpgrades& c) { Value v = Value::MakeObject(); v.Set("engine", c.engine); return v;
//       } static bool Read(const Value& v, CarsUpgrades& out) { return SaveCodec<int>::Read(v["engine"], out.engine); }
//   };
//   save.Save("currentCar", car);  if (save.Load("currentCar", car)) { … }
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"
#include "platform/base/value.h"

// Where the officer reappears: written as {"position": [x, y, z], "rotation": [x, y, z, w]}.
struct SavedTransform {
    Vector3 position;
    Quaternion rotation;
};

// Write turns a T into a Value; Read returns false when the value does not hold a T.
// There is no general template, so saving a type without a codec does not compile.
template <class T>
struct SaveCodec;

class SaveFile {
public:
    // Test-only places to stop a save as if the game had crashed there: nothing is logged or cleaned up.
    enum class FailPoint { None, AfterTempWritten, AfterBackupMade };

    // Loads the file at once; see the header comment for what happens to a bad file.
    explicit SaveFile(std::string path);
    ~SaveFile();
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Stores value under key and rewrites the file; true when the file on disk now holds it.
    // On a failed write one error line is logged, the value stays in memory and the old file is untouched.
    template <class T>
    bool Save(std::string_view key, const T& value) {
        return SaveValue(key, SaveCodec<T>::Write(value));
    }
    // Reads key into out; false when the key is missing or does not hold a T. out changes only on success
    // (Read starts from a copy of out, so a record's fields missing from an older save keep their defaults).
    template <class T>
    bool Load(std::string_view key, T& out) const {
        const Value* value = LoadValue(key);
        if (!value) return false;
        T read = out;
        if (!SaveCodec<T>::Read(*value, read)) return false;
        out = std::move(read);
        return true;
    }

    bool HasKey(std::string_view key) const;
    bool SaveValue(std::string_view key, Value value);
    // The stored value, or nullptr; valid until the next change to this key.
    const Value* LoadValue(std::string_view key) const;
    // Removes key and rewrites the file; false when there was no such key.
    bool Remove(std::string_view key);
    std::vector<std::string> Keys() const;

    // Writes the values again when an earlier write failed (or the save came from the backup).
    bool Flush();
    // True when the file on disk does not hold what is in memory.
    bool hasUnsavedChanges() const;
    const std::string& path() const;

    void SetFailPointForTest(FailPoint point);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

template <>
struct SaveCodec<int> {
    static Value Write(int v) { return Value(v); }
    static bool Read(const Value& v, int& out) {
        if (v.kind() != Value::Kind::Int) return false;
        long long i = v.AsInt();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return false;
        out = static_cast<int>(i);
        return true;
    }
};

// NaN and infinity have no JSON form: they are written as null and read back as a failure.
template <>
struct SaveCodec<float> {
    static Value Write(float v) { return Value(v); }
    static bool Read(const Value& v, float& out) {
        if (!v.isNumber()) return false;
        out = static_cast<float>(v.AsReal());
        return true;
    }
};

template <>
struct SaveCodec<bool> {
    static Value Write(bool v) { return Value(v); }
    static bool Read(const Value& v, bool& out) {
        if (v.kind() != Value::Kind::Bool) return false;
        out = v.AsBool();
        return true;
    }
};

template <>
struct SaveCodec<std::string> {
    static Value Write(const std::string& v) { return Value(v); }
    static bool Read(const Value& v, std::string& out) {
        if (!v.isString()) return false;
        out = v.AsString();
        return true;
    }
};

template <>
struct SaveCodec<Vector3> {
    static Value Write(const Vector3& v) { return Value(v); }
    static bool Read(const Value& v, Vector3& out) {
        if (!v.isArray() || v.size() != 3) return false;
        for (const Value& item : v.items()) {
            if (!item.isNumber()) return false;
        }
        out = v.AsVector3();
        return true;
    }
};

// [x, y, z, w]
template <>
struct SaveCodec<Quaternion> {
    static Value Write(const Quaternion& q) {
        Value v = Value::MakeArray();
        for (float c : {q.x, q.y, q.z, q.w}) v.Append(Value(c));
        return v;
    }
    static bool Read(const Value& v, Quaternion& out) {
        if (!v.isArray() || v.size() != 4) return false;
        for (const Value& item : v.items()) {
            if (!item.isNumber()) return false;
        }
        out = {static_cast<float>(v[0].AsReal()), static_cast<float>(v[1].AsReal()), static_cast<float>(v[2].AsReal()),
               static_cast<float>(v[3].AsReal())};
        return true;
    }
};

// A list of any saveable type; one bad item fails the whole read.
template <class T>
struct SaveCodec<std::vector<T>> {
    static Value Write(const std::vector<T>& items) {
        Value v = Value::MakeArray();
        for (const T& item : items) v.Append(SaveCodec<T>::Write(item));
        return v;
    }
    static bool Read(const Value& v, std::vector<T>& out) {
        if (!v.isArray()) return false;
        std::vector<T> read;
        read.reserve(v.size());
        for (const Value& item : v.items()) {
            T t{};
            if (!SaveCodec<T>::Read(item, t)) return false;
            read.push_back(std::move(t));
        }
        out = std::move(read);
        return true;
    }
};

template <>
struct SaveCodec<SavedTransform> {
    static Value Write(const SavedTransform& t) {
        Value v = Value::MakeObject();
        v.Set("position", SaveCodec<Vector3>::Write(t.position));
        v.Set("rotation", SaveCodec<Quaternion>::Write(t.rotation));
        return v;
    }
    static bool Read(const Value& v, SavedTransform& out) {
        SavedTransform t;
        if (!SaveCodec<Vector3>::Read(v["position"], t.position)) return false;
        if (!SaveCodec<Quaternion>::Read(v["rotation"], t.rotation)) return false;
        out = t;
        return true;
    }
};

#include "content/sound_table.h"

#include "content/data_files.h"
#include "platform/base/log.h"

namespace {
constexpr const char* kFile = "sounds.json";

bool ReadNumber(const Value& object, const char* key, float& out, std::string& error) {
    const Value* v = object.Find(key);
    if (!v) return true;
    if (!v->isNumber()) {
        error = std::string(key) + " is not a number";
        return false;
    }
    out = static_cast<float>(v->AsReal());
    return true;
}

bool ReadBool(const Value& object, const char* key, bool& out, std::string& error) {
    const Value* v = object.Find(key);
    if (!v) return true;
    if (v->kind() != Value::Kind::Bool) {
        error = std::string(key) + " is not true or false";
        return false;
    }
    out = v->AsBool();
    return true;
}

bool ReadString(const Value& object, const char* key, std::string& out, std::string& error) {
    const Value* v = object.Find(key);
    if (!v || !v->isString() || v->AsString().empty()) {
        error = std::string(key) + " is missing";
        return false;
    }
    out = v->AsString();
    return true;
}

// One sound row; on failure says why and leaves out half filled.
bool ReadSound(const Value& row, Sound& out, std::string& error) {
    if (!row.isObject()) {
        error = "not an object";
        return false;
    }
    if (!ReadString(row, "name", out.name, error) || !ReadString(row, "clip", out.clip.name, error)) return false;
    const Value* length = row.Find("length");
    if (!length || !length->isNumber() || length->AsReal() <= 0.0) {
        error = "length must be a number of seconds above 0";
        return false;
    }
    out.clip.length = static_cast<float>(length->AsReal());
    if (!ReadNumber(row, "volume", out.volume, error) || !ReadNumber(row, "pitch", out.pitch, error) ||
        !ReadBool(row, "loop", out.loop, error) || !ReadBool(row, "playOnAwake", out.PlayOnAwake, error))
        return false;
    if (out.volume < 0.0f || out.volume > 1.0f) {
        error = "volume must be between 0 and 1";
        return false;
    }
    if (out.pitch <= 0.0f) {
        error = "pitch must be above 0";
        return false;
    }
    return true;
}

std::string RowLabel(size_t index, const Value& row) {
    std::string label = std::string(kFile) + ": sound " + std::to_string(index);
    if (row.isObject() && row["name"].isString()) label += " (" + row["name"].AsString() + ")";
    return label;
}

bool ReadName(const Value& settings, const char* key, PersonName& out) {
    const Value* v = settings.Find(key);
    if (!v) return true;
    std::string error;
    PersonName read;
    if (!v->isObject() || !ReadString(*v, "firstName", read.firstName, error) ||
        !ReadString(*v, "lastName", read.lastName, error)) {
        Log::Error(std::string(kFile) + ": settings." + key + " needs a firstName and a lastName");
        return false;
    }
    out = std::move(read);
    return true;
}
}  // namespace

bool ReadSoundTable(const Value& catalogue, std::vector<Sound>& out) {
    out.clear();
    const Value* rows = catalogue.Find("sounds");
    if (!rows || !rows->isArray()) {
        Log::Error(std::string(kFile) + " has no \"sounds\" array");
        return false;
    }
    bool allRead = true;
    for (size_t i = 0; i < rows->size(); ++i) {
        const Value& row = (*rows)[i];
        Sound sound;
        std::string error;
        if (!ReadSound(row, sound, error)) {
            Log::Error(RowLabel(i, row) + " is skipped: " + error);
            allRead = false;
            continue;
        }
        for (const Sound& earlier : out) {
            if (earlier.name == sound.name) {
                Log::Warning(RowLabel(i, row) + " repeats a name; the first row with it is the one played");
                break;
            }
        }
        out.push_back(std::move(sound));
    }
    return allRead;
}

bool LoadSoundTable(std::vector<Sound>& out) {
    Value catalogue;
    if (!LoadDataFile(kFile, catalogue)) {
        out.clear();
        return false;
    }
    return ReadSoundTable(catalogue, out);
}

bool ReadSoundSettings(const Value& catalogue, SoundSettings& out) {
    const Value* settings = catalogue.Find("settings");
    if (!settings) return true;
    if (!settings->isObject()) {
        Log::Error(std::string(kFile) + ": settings is not an object");
        return false;
    }
    bool allRead = true;
    if (const Value* siren = settings->Find("siren")) {
        Sound read;
        std::string error;
        if (ReadSound(*siren, read, error)) {
            out.siren = std::move(read);
        } else {
            Log::Error(std::string(kFile) + ": settings.siren is ignored: " + error);
            allRead = false;
        }
    }
    if (const Value* noises = settings->Find("cityNoises")) {
        float minInterval = out.cityNoiseMinInterval, maxInterval = out.cityNoiseMaxInterval;
        std::vector<std::string> names;
        std::string error;
        bool ok = noises->isObject() && ReadNumber(*noises, "minInterval", minInterval, error) &&
                  ReadNumber(*noises, "maxInterval", maxInterval, error) && minInterval >= 0.0f &&
                  minInterval <= maxInterval;
        const Value* list = ok ? noises->Find("soundList") : nullptr;
        if (list && list->isArray()) {
            for (const Value& n : list->items()) {
                if (!n.isString() || n.AsString().empty()) ok = false;
                else names.push_back(n.AsString());
            }
        } else {
            ok = false;
        }
        if (ok) {
            out.cityNoiseMinInterval = minInterval;
            out.cityNoiseMaxInterval = maxInterval;
            out.cityNoises = std::move(names);
        } else {
            Log::Error(std::string(kFile) +
                       ": settings.cityNoises needs 0 <= minInterval <= maxInterval and a soundList of names");
            allRead = false;
        }
    }
    allRead &= ReadName(*settings, "defaultMaleName", out.defaultMaleName);
    allRead &= ReadName(*settings, "defaultFemaleName", out.defaultFemaleName);
    return allRead;
}

bool LoadSoundSettings(SoundSettings& out) {
    Value catalogue;
    if (!LoadDataFile(kFile, catalogue)) return false;
    return ReadSoundSettings(catalogue, out);
}

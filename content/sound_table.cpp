/*
 * Turns the JSON sound catalogue into the list of sounds and the sound settings. The field tables
 * state which keys are required and what ranges they accept, and ReadFields applies them. The two
 * Load functions parse the file and pass the result to the matching Read function, which also
 * accepts a catalogue parsed elsewhere. Each row or setting is read into a temporary and moved out
 * only once it passes, so a bad one is logged and turns the result false while the others are
 * still read.
 */
#include "content/sound_table.h"

#include "content/data_files.h"
#include "platform/base/field_table.h"
#include "platform/base/log.h"

// A sound row: a missing volume, pitch or flag keeps the member initializer of Sound.
template <>
struct FieldsOf<Sound> {
    // The file keeps clip and length as separate keys, but both fill the one AudioClip inside the
    // sound.
    static constexpr FieldRow<Sound> rows[] = {
        Field<&Sound::name>("name").Required().NonEmpty(),
        Field<&Sound::clip, &AudioClip::name>("clip").Required().NonEmpty(),
        Field<&Sound::clip, &AudioClip::length>("length").Required().Above(0),
        Field<&Sound::volume>("volume").Between(0, 1),
        Field<&Sound::pitch>("pitch").Above(0),
        Field<&Sound::loop>("loop"),
        Field<&Sound::PlayOnAwake>("playOnAwake"),
        Field<&Sound::caption>("caption"),
    };
};

template <>
struct FieldsOf<PersonName> {
    static constexpr FieldRow<PersonName> rows[] = {
        Field<&PersonName::firstName>("firstName").Required().NonEmpty(),
        Field<&PersonName::lastName>("lastName").Required().NonEmpty(),
    };
};

namespace {
constexpr const char* kFile = "sounds.json";

// settings.cityNoises as the file holds it.
struct CityNoises {
    float minInterval = 0.0f;
    float maxInterval = 0.0f;
    std::vector<std::string> soundList;
};
}  // namespace

template <>
struct FieldsOf<CityNoises> {
    // The upper interval has no range of its own: IntervalsInOrder holds it to at least the lower
    // one, which is itself at least 0.
    static constexpr FieldRow<CityNoises> rows[] = {
        Field<&CityNoises::minInterval>("minInterval").AtLeast(0),
        Field<&CityNoises::maxInterval>("maxInterval"),
        Field<&CityNoises::soundList>("soundList").Required().NonEmpty(),
    };
};

namespace {
// Reads one setting whole or not at all, its missing fields taken from start: on an issue logs one line
// and leaves out as it was.
template <class T>
bool ReadSetting(const Value& settings, const char* key, const T& start, T& out,
                 bool (*check)(const T&, FieldIssues&) = nullptr) {
    const Value* v = settings.Find(key);
    // An absent setting is no error, and out is not touched.
    if (!v) return true;
    T read = start;
    FieldIssues issues;
    // The check runs only on fields that were read without fault. It must add an issue whenever it
    // returns false, because the first issue is used for the log line.
    if (!ReadFields(*v, read, issues) || (check && !check(read, issues))) {
        FieldIssue issue = issues.front();
        // An issue without a field name concerns the setting as a whole and is logged under its
        // key alone; otherwise the path is joined, as in cityNoises.maxInterval.
        issue.field = issue.field.empty() ? key : std::string(key) + "." + issue.field;
        Log::Error(FieldLine(std::string(kFile) + ": settings", issue));
        return false;
    }
    out = std::move(read);
    return true;
}

bool IntervalsInOrder(const CityNoises& n, FieldIssues& issues) {
    // Equal bounds pass, which allows a fixed interval.
    if (n.minInterval <= n.maxInterval) return true;
    issues.push_back({"maxInterval", "must not be below minInterval"});
    return false;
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
        FieldIssues issues;
        if (!ReadFields(row, sound, issues)) {
            Log::Error(FieldLine(RecordLabel(kFile, "sounds", i, row, "name"), issues.front()));
            allRead = false;
            continue;
        }
        // A repeated name is only a warning: the row is kept and the result stays true. Rows that
        // were skipped are not in out, so they do not count as earlier ones.
        for (const Sound& earlier : out) {
            if (earlier.name == sound.name) {
                Log::Warning(RecordLabel(kFile, "sounds", i, row, "name") +
                             " repeats a name; the first row with it is the one played");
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
    bool allRead = ReadSetting(*settings, "siren", Sound{}, out.siren);
    // Missing intervals start from the values already in out. With the default minimum of 8, a
    // file that gives only a maxInterval of 5 is refused, since 8 is above 5.
    CityNoises noises{out.cityNoiseMinInterval, out.cityNoiseMaxInterval, {}};
    if (ReadSetting<CityNoises>(*settings, "cityNoises", noises, noises, IntervalsInOrder)) {
        out.cityNoiseMinInterval = noises.minInterval;
        out.cityNoiseMaxInterval = noises.maxInterval;
        out.cityNoises = std::move(noises.soundList);
    } else {
        allRead = false;
    }
    // The &= form always makes the call, so both names are read and their errors logged even after
    // an earlier setting failed.
    allRead &= ReadSetting(*settings, "defaultMaleName", PersonName{}, out.defaultMaleName);
    allRead &= ReadSetting(*settings, "defaultFemaleName", PersonName{}, out.defaultFemaleName);
    return allRead;
}

bool LoadSoundSettings(SoundSettings& out) {
    Value catalogue;
    // Unlike LoadSoundTable, which empties its list on this failure, this leaves out as the caller
    // passed it.
    if (!LoadDataFile(kFile, catalogue)) return false;
    return ReadSoundSettings(catalogue, out);
}

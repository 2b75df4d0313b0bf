/*
 * Finds the folder of the JSON catalogues and parses a named file from it into a Value. An
 * unreadable file and bad JSON are logged as different errors.
 */
#include "content/data_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/executable.h"
#include "platform/base/log.h"

std::string ContentDataFolder() {
    // Checked on every call, ahead of the folder remembered below; an empty variable counts as
    // unset.
    if (const char* dir = std::getenv("POLICE_PATROL_DATA"); dir && *dir) return dir;
    // Beside the program in the build tree, else where `cmake --install` puts it (bin/ next to share/).
    static const std::string installed = [] {
        const std::filesystem::path program = ExecutableFolder();
        for (const std::filesystem::path& dir : {program / "data", program / ".." / "share" / "police-patrol" / "data"})
            if (std::filesystem::is_directory(dir)) return dir.lexically_normal().string();
        // With neither folder present the first candidate is still returned, so the later read
        // error names a concrete path.
        return (program / "data").string();
    }();
    return installed;
}

bool LoadDataFile(std::string_view file, Value& out) {
    const std::string path = ContentDataFolder() + "/" + std::string(file);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("Cannot read the data file " + path);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!Value::FromJson(text.str(), out, error)) {
        Log::Error("Data file " + path + " is not valid JSON: " + error);
        return false;
    }
    return true;
}

#include "content/data_files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/base/log.h"

std::string ContentDataFolder() {
    if (const char* dir = std::getenv("POLICE_PATROL_DATA"); dir && *dir) return dir;
    return PP_CONTENT_DATA_DIR;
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

/*
 * Chooses one candidate path, makes it absolute and tidy, then creates it. The first source that
 * yields a path wins, and a failure to create it does not fall through to the next source.
 */
#include "platform/storage/data_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/base/log.h"

namespace {
namespace fs = std::filesystem;

constexpr const char* kFolderName = "police-patrol";

std::string Env(const char* name) {
    // getenv gives null for an unset name, so unset and empty look the same to the caller.
    const char* value = std::getenv(name);
    return value ? value : "";
}
}  // namespace

std::string ResolveDataFolder(std::string_view overrideDir) {
    fs::path folder;
    if (!overrideDir.empty()) {
        folder = fs::path(overrideDir);
    } else if (std::string xdg = Env("XDG_DATA_HOME"); !xdg.empty() && fs::path(xdg).is_absolute()) {
        // The base directory rules say a relative XDG_DATA_HOME is invalid and must be ignored.
        folder = fs::path(xdg) / kFolderName;
    } else if (std::string home = Env("HOME"); !home.empty()) {
        folder = fs::path(home) / ".local" / "share" / kFolderName;
    } else {
        Log::Error("No data folder: neither XDG_DATA_HOME nor HOME is set; pass --data-dir");
        return "";
    }

    std::error_code ec;
    // Absolute, so a later change of working directory cannot move the player's files.
    fs::path absolute = fs::absolute(folder, ec);
    if (!ec) folder = absolute.lexically_normal();
    // A trailing slash leaves an empty file name: /data/save/ becomes /data/save, while the root
    // stays as it is.
    if (!folder.has_filename() && folder != folder.root_path()) folder = folder.parent_path();

    // An existing folder is no error here.
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        std::string why = ec ? ec.message() : "a file of that name is in the way";
        Log::Error("Data folder " + folder.string() + " cannot be created (" + why + ")");
        return "";
    }
    return folder.string();
}

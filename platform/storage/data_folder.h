#pragma once
// The folder that holds the player's preferences, save file and log.
#include <string>
#include <string_view>

// overrideDir when it is not empty (the --data-dir flag), else $XDG_DATA_HOME/police-patrol (when that is an
// absolute path), else $HOME/.local/share/police-patrol. The folder is created when missing. Returns the
// absolute path, or "" with one error line when there is no folder to use.
std::string ResolveDataFolder(std::string_view overrideDir);

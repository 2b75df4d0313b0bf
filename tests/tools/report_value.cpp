// Prints one value of a state report file, for shell scripts that watch the window game:
// report_value FILE PATH (dots between the keys and array indices, as the console's paths).
//   report_value FILE PATH FIELD=VALUE [SUBPATH]: in the array at PATH, the first element whose FIELD
//   reads VALUE (or SUBPATH of it), e.g. `onScreen.buttons label="Pull Over" pixel`.
// Exit 1 when the file cannot be read or has no such value.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {
std::string Text(const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

const nlohmann::json* At(const nlohmann::json* at, const std::string& dotted) {
    std::stringstream path(dotted);
    for (std::string key; at && std::getline(path, key, '.');) {
        if (at->is_array() && !key.empty() && key.find_first_not_of("0123456789") == std::string::npos) {
            const size_t i = std::stoul(key);
            at = i < at->size() ? &(*at)[i] : nullptr;
        } else {
            at = at->is_object() && at->contains(key) ? &(*at)[key] : nullptr;
        }
    }
    return at;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: report_value FILE PATH [FIELD=VALUE [SUBPATH]]\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    const nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
    if (report.is_discarded()) return 1;
    const nlohmann::json* at = At(&report, argv[2]);
    if (at && argc >= 4) {
        const std::string match = argv[3];
        const size_t eq = match.find('=');
        if (eq == std::string::npos || !at->is_array()) return 2;
        const nlohmann::json* found = nullptr;
        for (const nlohmann::json& element : *at) {
            const nlohmann::json* field = At(&element, match.substr(0, eq));
            if (field && Text(*field) == match.substr(eq + 1)) {
                found = &element;
                break;
            }
        }
        at = found && argc == 5 ? At(found, argv[4]) : found;
    }
    if (!at) return 1;
    std::cout << Text(*at) << "\n";
    return 0;
}

// Prints one value of a state report file, for shell scripts that watch the window game:
// report_value FILE PATH (dots between the keys and array indices, as the console's paths).
// Exit 1 when the file cannot be read or has no such value.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: report_value FILE PATH\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    const nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
    if (!in || report.is_discarded()) return 1;
    const nlohmann::json* at = &report;
    std::stringstream path(argv[2]);
    for (std::string key; std::getline(path, key, '.');) {
        if (at->is_array() && !key.empty() && key.find_first_not_of("0123456789") == std::string::npos) {
            const size_t i = std::stoul(key);
            if (i >= at->size()) return 1;
            at = &(*at)[i];
        } else if (at->is_object() && at->contains(key)) {
            at = &(*at)[key];
        } else {
            return 1;
        }
    }
    std::cout << (at->is_string() ? at->get<std::string>() : at->dump()) << "\n";
    return 0;
}

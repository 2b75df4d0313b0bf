#include "platform/base/log.h"

#include <algorithm>
#include <cstdio>

namespace {
struct LogState {
    std::FILE* file = nullptr;
    // Information is for the log file; the player's terminal hears only of what went wrong.
    LogLevel consoleLevel = LogLevel::Warning;
    bool consoleEnabled = true;
    int errors = 0;
    int warnings = 0;
    std::vector<LogCapture*> captures;
};

LogState& State() {
    static LogState state;
    return state;
}

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    if (level == LogLevel::Error) ++s.errors;
    if (level == LogLevel::Warning) ++s.warnings;
    if (s.consoleEnabled && level >= s.consoleLevel) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
    if (s.file) {
        // The file names the level so a player's report can be read without colours.
        std::fprintf(s.file, "%s: %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
        std::fflush(s.file);
    }
    for (LogCapture* c : s.captures) c->lines_.push_back({level, std::string(text)});
}

bool Log::OpenFile(const std::string& path) {
    LogState& s = State();
    if (s.file) { std::fclose(s.file); s.file = nullptr; }
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

void Log::SetConsoleLevel(LogLevel minimum) { State().consoleLevel = minimum; }
void Log::SetConsoleEnabled(bool enabled) { State().consoleEnabled = enabled; }
int Log::ErrorCount() { return State().errors; }
int Log::WarningCount() { return State().warnings; }
void Log::ResetCounts() { State().errors = State().warnings = 0; }

LogCapture::LogCapture() { State().captures.push_back(this); }

LogCapture::~LogCapture() {
    auto& list = State().captures;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::vector<LogLine> LogCapture::TakeLines() {
    std::vector<LogLine> out;
    out.swap(lines_);
    return out;
}

bool LogCapture::Contains(std::string_view text, LogLevel level) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const LogLine& l) { return l.level == level && l.text == text; });
}

int LogCapture::Count(LogLevel level) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const LogLine& l) { return l.level == level; }));
}

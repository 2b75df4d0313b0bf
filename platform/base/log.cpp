#include "platform/base/log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {
struct LogState {
    std::FILE* file = nullptr;
    std::string path;
    long long size = 0;  // bytes in the open file
    long long rotateAt = Log::kRotateBytes;
    // Information is for the log file; the player's terminal hears only of what went wrong.
    LogLevel consoleLevel = LogLevel::Warning;
    bool consoleEnabled = true;
    int errors = 0;
    int warnings = 0;
    std::string lastWarning;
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

// Moves the log aside as PATH.1, over an older one; the next open starts an empty file.
void MoveAside(const std::string& path) {
    std::error_code ec;
    std::filesystem::rename(path, path + ".1", ec);
}

// Said on standard error (and to captures) only: no file is open at this point.
void WarnCannotOpen(const std::string& path, int error) {
    Log::Warning("Cannot open the log file " + path + (error ? std::string(" (") + std::strerror(error) + ")" : "") +
                 "; the game goes on without it");
}

bool OpenCurrent(LogState& s) {
    std::error_code ec;
    const auto existing = std::filesystem::file_size(s.path, ec);
    if (!ec && static_cast<long long>(existing) >= s.rotateAt) MoveAside(s.path);
    errno = 0;
    s.file = std::fopen(s.path.c_str(), "a");
    if (!s.file) {
        WarnCannotOpen(s.path, errno);
        return false;
    }
    const auto size = std::filesystem::file_size(s.path, ec);
    s.size = ec ? 0 : static_cast<long long>(size);
    return true;
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    if (level == LogLevel::Error) ++s.errors;
    if (level == LogLevel::Warning) {
        ++s.warnings;
        s.lastWarning.assign(text);
    }
    if (s.consoleEnabled && level >= s.consoleLevel) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
    if (s.file) {
        // The file names the level so a player's report can be read without colours.
        const int written = std::fprintf(s.file, "%s: %.*s\n", LevelName(level), static_cast<int>(text.size()),
                                         text.data());
        std::fflush(s.file);
        if (written > 0) s.size += written;
    }
    for (LogCapture* c : s.captures) c->lines_.push_back({level, std::string(text)});
    // A long run keeps one full file behind it, not an ever-growing one.
    if (s.file && s.size >= s.rotateAt) {
        std::fclose(s.file);
        s.file = nullptr;
        MoveAside(s.path);
        OpenCurrent(s);
    }
}

bool Log::OpenFile(const std::string& path, long long rotateAt) {
    LogState& s = State();
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    s.path = path;
    s.rotateAt = rotateAt;
    if (path.empty()) return true;
    return OpenCurrent(s);
}

void Log::SetConsoleLevel(LogLevel minimum) { State().consoleLevel = minimum; }
void Log::SetConsoleEnabled(bool enabled) { State().consoleEnabled = enabled; }
int Log::ErrorCount() { return State().errors; }
int Log::WarningCount() { return State().warnings; }
const std::string& Log::LastWarning() { return State().lastWarning; }
void Log::ResetCounts() {
    State().errors = State().warnings = 0;
    State().lastWarning.clear();
}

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
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.level == level; }));
}

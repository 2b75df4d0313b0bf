#pragma once
// The engine log: plain lines at three levels, with no prefix of the game's own.
// Every line goes to the log file when one is open and to any capture (tests, console); warnings and
// errors also go to standard error.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Past this size the log file is moved to PATH.1 (replacing an older one) and a new one begun.
    static constexpr long long kRotateBytes = 5LL * 1024 * 1024;
    // Appends every line to this file (the data folder's log); an empty path closes it. A file already
    // past rotateAt is rotated first; one that cannot be opened is a warning, and false.
    static bool OpenFile(const std::string& path, long long rotateAt = kRotateBytes);
    // Standard error gets only lines at this level or above (warnings and errors by default).
    static void SetConsoleLevel(LogLevel minimum);
    static void SetConsoleEnabled(bool enabled);

    // Counts since start (or the last ResetCounts).
    static int ErrorCount();
    static int WarningCount();
    // The text of the latest warning since then; empty when there was none.
    static const std::string& LastWarning();
    static void ResetCounts();
};

// Records every line written while it lives; nested captures all see the lines.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    // Lines recorded since the last call, then forgets them.
    std::vector<LogLine> TakeLines();
    bool Contains(std::string_view text, LogLevel level) const;
    int Count(LogLevel level) const;

private:
    friend class Log;
    std::vector<LogLine> lines_;
};

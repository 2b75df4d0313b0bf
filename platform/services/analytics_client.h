#pragma once
// The analytics and attribution services as the game sees them. Off the phones (and in this build) both
// are local: progression events go as JSON lines to a file in the data folder, one flushed line per
// event, and the file is rotated when it grows past a size.
#include <cstddef>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>

enum class ProgressionStatus { Undefined, Start, Complete, Fail };
const char* ProgressionStatusName(ProgressionStatus status);

struct ProgressionEvent {
    ProgressionStatus status = ProgressionStatus::Start;
    std::string level1, level2, level3;  ///< level3 empty when the event has two levels
    double realTime = 0.0;               ///< seconds since start, as the event was sent
};

// One JSON object on one line, without the newline.
std::string ProgressionEventJson(const ProgressionEvent& event);

class AnalyticsClient {
public:
    static constexpr std::size_t kDefaultRotateBytes = 1u << 20;
    static constexpr std::size_t kKeptInMemory = 32;

    // An empty path keeps the events in memory only (tests, worlds without a data folder).
    explicit AnalyticsClient(std::string path = {}, std::size_t rotateBytes = kDefaultRotateBytes);
    ~AnalyticsClient();
    AnalyticsClient(const AnalyticsClient&) = delete;
    AnalyticsClient& operator=(const AnalyticsClient&) = delete;

    void Initialize();
    bool initialized() const { return initialized_; }
    // level3 empty for a two-level event. A file that cannot be written costs one warning, not the game.
    void SendProgressionEvent(ProgressionStatus status, std::string_view level1, std::string_view level2,
                              std::string_view level3, double realTime);

    std::size_t sent() const { return sent_; }
    // The newest events, oldest first (at most kKeptInMemory).
    const std::deque<ProgressionEvent>& recent() const { return recent_; }
    const std::string& path() const { return path_; }

private:
    bool OpenFile();
    void RotateIfNeeded();

    std::string path_;
    std::size_t rotateBytes_;
    std::FILE* file_ = nullptr;
    std::size_t fileBytes_ = 0;
    bool initialized_ = false;
    bool warned_ = false;
    std::size_t sent_ = 0;
    std::deque<ProgressionEvent> recent_;
};

class AttributionClient {
public:
    // The key is a value of the build configuration; it is never logged.
    void Connect(std::string_view appKey);
    int connects() const { return connects_; }
    bool keyGiven() const { return keyGiven_; }

private:
    int connects_ = 0;
    bool keyGiven_ = false;
};

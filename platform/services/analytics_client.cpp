/*
 * Turns progression events into JSON lines in a local file and keeps the newest ones in memory.
 * SendProgressionEvent drives the rest: it opens the file when file_ is null, writes and flushes
 * one line, then lets rotation close a full file, which leaves file_ null so that the next event
 * opens the path again. An event reaches the in-memory list whether or not the file took it, and
 * file trouble is logged once per client. The attribution part is separate: it counts connects and
 * notes whether a key was given.
 */
#include "platform/services/analytics_client.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/base/log.h"

const char* ProgressionStatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Undefined: return "Undefined";
        case ProgressionStatus::Start: return "Start";
        case ProgressionStatus::Complete: return "Complete";
        case ProgressionStatus::Fail: return "Fail";
    }
    return "Undefined";
}

namespace {
void AppendEscaped(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        // Plain char may be signed, so without the cast UTF-8 bytes from 0x80 up could compare
        // below 0x20 and be escaped wrongly.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char* hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}
}  // namespace

std::string ProgressionEventJson(const ProgressionEvent& event) {
    std::string out = "{\"type\":\"progression\",\"status\":";
    AppendEscaped(out, ProgressionStatusName(event.status));
    out += ",\"level1\":";
    AppendEscaped(out, event.level1);
    out += ",\"level2\":";
    AppendEscaped(out, event.level2);
    if (!event.level3.empty()) {
        out += ",\"level3\":";
        AppendEscaped(out, event.level3);
    }
    char time[48];
    std::snprintf(time, sizeof time, ",\"time\":%.3f}", event.realTime);
    out += time;
    return out;
}

// A limit of 0 selects the default, since every written line would otherwise trigger a rotation.
AnalyticsClient::AnalyticsClient(std::string path, std::size_t rotateBytes)
    : path_(std::move(path)), rotateBytes_(rotateBytes == 0 ? kDefaultRotateBytes : rotateBytes) {}

AnalyticsClient::~AnalyticsClient() {
    if (file_) std::fclose(file_);
}

void AnalyticsClient::Initialize() {
    if (initialized_) return;
    initialized_ = true;
    Log::Info("Analytics started (local events file)");
}

bool AnalyticsClient::OpenFile() {
    if (file_) return true;
    if (path_.empty()) return false;
    file_ = std::fopen(path_.c_str(), "ab");
    if (!file_) {
        if (!warned_) Log::Warning("Analytics: cannot write " + path_ + ": " + std::strerror(errno));
        warned_ = true;
        return false;
    }
    // Append mode may continue a file from an earlier run, so its size counts towards the limit.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path_, ec);
    fileBytes_ = ec ? 0 : static_cast<std::size_t>(size);
    return true;
}

void AnalyticsClient::RotateIfNeeded() {
    if (!file_ || fileBytes_ < rotateBytes_) return;
    std::fclose(file_);
    // Null makes the next event reopen path_; if the rename fails, that continues the same file.
    file_ = nullptr;
    std::error_code ec;
    std::filesystem::rename(path_, path_ + ".1", ec);  // the one older file is replaced
    if (ec && !warned_) {
        Log::Warning("Analytics: cannot rotate " + path_ + ": " + ec.message());
        warned_ = true;
    }
    fileBytes_ = 0;
}

void AnalyticsClient::SendProgressionEvent(ProgressionStatus status, std::string_view level1, std::string_view level2,
                                           std::string_view level3, double realTime) {
    ProgressionEvent event{status, std::string(level1), std::string(level2), std::string(level3), realTime};
    ++sent_;
    if (OpenFile()) {
        const std::string line = ProgressionEventJson(event) + "\n";
        // Flushing inside the check also catches errors that buffering would delay beyond fwrite.
        const bool ok = std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0;
        if (ok) {
            fileBytes_ += line.size();
            RotateIfNeeded();
        } else if (!warned_) {
            Log::Warning("Analytics: cannot write " + path_ + ": " + std::strerror(errno));
            warned_ = true;
        }
    }
    recent_.push_back(std::move(event));
    if (recent_.size() > kKeptInMemory) recent_.pop_front();
}

void AttributionClient::Connect(std::string_view appKey) {
    ++connects_;
    keyGiven_ = !appKey.empty();
    Log::Info(std::string("Attribution connected") + (keyGiven_ ? "" : " (no key configured)"));
}

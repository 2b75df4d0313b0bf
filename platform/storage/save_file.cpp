#include "platform/storage/save_file.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/log.h"

namespace {
enum class ReadResult { Ok, Missing, Failed };

std::string ErrnoText(int error) { return std::strerror(error); }

ReadResult ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        error = ErrnoText(errno);
        return ReadResult::Failed;
    }
    text.clear();
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = ErrnoText(errno);
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Writes text to path and syncs it: when this returns true the bytes are on the disk.
bool WriteDurably(const std::string& path, std::string_view text, std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = ErrnoText(errno);
        return false;
    }
    bool ok = WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    if (!ok) error = ErrnoText(errno);
    if (::close(fd) != 0 && ok) {
        error = ErrnoText(errno);
        ok = false;
    }
    return ok;
}

// A folder's entries (our renames) only survive a power cut once the folder itself is synced.
void SyncFolder(const std::string& filePath) {
    std::filesystem::path folder = std::filesystem::path(filePath).parent_path();
    std::error_code ec;
    if (folder.empty()) folder = std::filesystem::current_path(ec);
    if (ec) return;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems refuse to sync a folder; the save itself is complete either way.
    ::fsync(fd);
    ::close(fd);
}

// Parses a save text; a save is always a JSON object of keys.
bool ParseSave(const std::string& text, Value& out, std::string& error) {
    if (text.empty()) {
        error = "the file is empty";
        return false;
    }
    Value parsed;
    std::string why;
    if (!Value::FromJson(text, parsed, why)) {
        error = "not valid JSON: " + why;
        return false;
    }
    if (!parsed.isObject()) {
        error = "not a JSON object";
        return false;
    }
    out = std::move(parsed);
    return true;
}

// "<path>.tmp.<pid>": each process writes its own temporary file, so two copies of the game saving into
// one folder never write into each other's text.
std::string TempName(const std::string& path) { return path + ".tmp." + std::to_string(::getpid()); }

bool ProcessIsAlive(long pid) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// A temporary file of ours left behind by a crash: "<name>.tmp.<pid>" or "<name>.bak.tmp.<pid>" of a
// process that is gone, or the pid-less names of older builds. Anything else is not ours to delete.
bool IsStaleTemp(const std::string& entry, const std::string& name) {
    for (const std::string& prefix : {name + ".tmp", name + ".bak.tmp"}) {
        if (entry.rfind(prefix, 0) != 0) continue;
        std::string_view rest = std::string_view(entry).substr(prefix.size());
        if (rest.empty()) return true;
        if (rest.front() != '.' || rest.size() < 2 || rest.size() > 11) continue;
        rest.remove_prefix(1);
        long pid = 0;
        auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        if (ec != std::errc() || end != rest.data() + rest.size()) continue;
        return !ProcessIsAlive(pid);
    }
    return false;
}

void RemoveStaleTemps(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path file(path);
    const std::string name = file.filename().string();
    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (!IsStaleTemp(entry, name)) continue;
        std::error_code statEc;
        if (!fs::is_regular_file(it->symlink_status(statEc))) continue;
        ::unlink(it->path().c_str());
    }
}

enum class LoadResult { Ok, Missing, Unreadable, Corrupt };

// Reads and parses one file; the error says why it could not be used.
LoadResult LoadSave(const std::string& path, Value& out, std::string& error) {
    std::string text;
    switch (ReadWholeFile(path, text, error)) {
        case ReadResult::Missing: return LoadResult::Missing;
        case ReadResult::Failed: return LoadResult::Unreadable;
        case ReadResult::Ok: break;
    }
    return ParseSave(text, out, error) ? LoadResult::Ok : LoadResult::Corrupt;
}

std::string Describe(LoadResult r, const std::string& error) {
    switch (r) {
        case LoadResult::Ok: return "is fine";
        case LoadResult::Missing: return "is missing";
        case LoadResult::Unreadable: return "is unreadable (" + error + ")";
        case LoadResult::Corrupt: return "is corrupt (" + error + ")";
    }
    return "";
}
}  // namespace

struct SaveFile::Impl {
    std::string path;
    std::string tempPath;
    std::string backupPath;
    Value values = Value::MakeObject();
    bool unsaved = false;
    // The path holds a good save of ours, so it may become the backup. A bad file never does, or it
    // would push out the good backup it was loaded from.
    bool fileIsGood = false;
    FailPoint failPoint = FailPoint::None;

    void Load();
    bool Write();
    bool Fail(const std::string& step, const std::string& error);
    bool MakeBackup(std::string& error);
};

void SaveFile::Impl::Load() {
    std::string error;
    LoadResult main = LoadSave(path, values, error);
    if (main == LoadResult::Missing) return;
    if (main == LoadResult::Ok) {
        fileIsGood = true;
        return;
    }
    const std::string head = "Save file " + path + " " + Describe(main, error);
    std::string backupError;
    LoadResult backup = LoadSave(backupPath, values, backupError);
    if (backup == LoadResult::Ok) {
        Log::Error(head + "; using the backup " + backupPath);
        // The disk holds the bad file, not these values: the next save must write even if nothing changes.
        unsaved = true;
        return;
    }
    values = Value::MakeObject();
    Log::Error(head + " and the backup " + backupPath + " " + Describe(backup, backupError) +
               "; starting with an empty save");
}

bool SaveFile::Impl::Fail(const std::string& step, const std::string& error) {
    ::unlink(tempPath.c_str());
    unsaved = true;
    Log::Error("Could not write save file " + path + " (" + step + ": " + error +
               "); the previous file is kept and the values stay in memory");
    return false;
}

// The current file becomes the backup by a hard link (no copy, and the old inode is never written again
// because saves only ever replace files), or by a synced copy where links are not supported. It is built
// under a temporary name and renamed, so "<path>.bak" is always a whole file.
bool SaveFile::Impl::MakeBackup(std::string& error) {
    const std::string staging = TempName(backupPath);
    ::unlink(staging.c_str());
    if (::link(path.c_str(), staging.c_str()) != 0) {
        std::string text;
        if (ReadWholeFile(path, text, error) != ReadResult::Ok) {
            if (error.empty()) error = "the file vanished";
            return false;
        }
        if (!WriteDurably(staging, text, error)) {
            ::unlink(staging.c_str());
            return false;
        }
    }
    if (::rename(staging.c_str(), backupPath.c_str()) != 0) {
        error = ErrnoText(errno);
        ::unlink(staging.c_str());
        return false;
    }
    return true;
}

bool SaveFile::Impl::Write() {
    std::string error;
    // Opening with truncation also replaces a temp file this process left behind.
    if (!WriteDurably(tempPath, values.ToJson(2) + "\n", error)) return Fail("writing " + tempPath, error);
    if (failPoint == FailPoint::AfterTempWritten) {
        unsaved = true;
        return false;
    }
    if (fileIsGood && !MakeBackup(error)) return Fail("keeping the backup " + backupPath, error);
    if (failPoint == FailPoint::AfterBackupMade) {
        unsaved = true;
        return false;
    }
    if (::rename(tempPath.c_str(), path.c_str()) != 0) return Fail("replacing the file", ErrnoText(errno));
    SyncFolder(path);
    fileIsGood = true;
    unsaved = false;
    return true;
}

SaveFile::SaveFile(std::string path) : impl_(std::make_unique<Impl>()) {
    impl_->path = std::move(path);
    impl_->tempPath = TempName(impl_->path);
    impl_->backupPath = impl_->path + ".bak";
    impl_->Load();
    RemoveStaleTemps(impl_->path);
}

SaveFile::~SaveFile() = default;

bool SaveFile::HasKey(std::string_view key) const { return impl_->values.Has(key); }

bool SaveFile::SaveValue(std::string_view key, Value value) {
    impl_->values.Set(key, std::move(value));
    return impl_->Write();
}

const Value* SaveFile::LoadValue(std::string_view key) const { return impl_->values.Find(key); }

bool SaveFile::Remove(std::string_view key) {
    if (!impl_->values.Has(key)) return false;
    Value kept = Value::MakeObject();
    for (const auto& [name, value] : impl_->values.members()) {
        if (name != key) kept.Set(name, value);
    }
    impl_->values = std::move(kept);
    impl_->Write();
    return true;
}

std::vector<std::string> SaveFile::Keys() const {
    std::vector<std::string> out;
    for (const auto& [key, value] : impl_->values.members()) out.push_back(key);
    return out;
}

bool SaveFile::Flush() { return impl_->unsaved ? impl_->Write() : true; }
bool SaveFile::hasUnsavedChanges() const { return impl_->unsaved; }
const std::string& SaveFile::path() const { return impl_->path; }
void SaveFile::SetFailPointForTest(FailPoint point) { impl_->failPoint = point; }

#include "platform/storage/preference_store.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

#include <sqlite3.h>

#include "platform/base/log.h"

namespace {
namespace fs = std::filesystem;

// Type tags stay readable text, so the file can be inspected with the sqlite3 shell.
constexpr const char* kInt = "int";
constexpr const char* kFloat = "float";
constexpr const char* kString = "string";

// Only corruption sends a file aside; a file that is locked, unreachable or forbidden is left untouched.
enum class OpenFailure { Unusable, Corrupt };

struct OpenError {
    OpenFailure kind;
    std::string reason;
};

OpenFailure Classify(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? OpenFailure::Corrupt : OpenFailure::Unusable;
}

// Binds, steps and always resets, so a kept statement is never left half-run.
class Query {
public:
    explicit Query(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~Query() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void Text(int index, std::string_view text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Int(int index, int value) { sqlite3_bind_int(stmt_, index, value); }
    void Real(int index, double value) { sqlite3_bind_double(stmt_, index, value); }
    int Step() { return sqlite3_step(stmt_); }

    std::string ColumnText(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    int ColumnType(int column) const { return sqlite3_column_type(stmt_, column); }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_;
};
}  // namespace

struct PreferenceStore::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* keys = nullptr;
    std::string path;           // empty in memory
    std::string shownName;      // how log lines name the store
    bool failureReported = false;

    static std::unique_ptr<Impl> Open(const std::string& file, bool inMemory);
    static std::unique_ptr<Impl> OpenMemory();
    // The values of a read-only file, copied into memory so the player keeps their progress this run.
    static std::unique_ptr<Impl> CopyIntoMemory(Impl& source, std::string& error);

    ~Impl() {
        for (sqlite3_stmt* s : {select, upsert, remove, keys}) sqlite3_finalize(s);
        sqlite3_close(db);
    }

    void Exec(const char* sql) {
        char* message = nullptr;
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            std::string reason = message ? message : sqlite3_errstr(rc);
            sqlite3_free(message);
            throw OpenError{Classify(rc), reason};
        }
    }

    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if ((rc & 0xff) == SQLITE_ERROR) {
            // A database whose table has other columns belongs to something else: treat it like garbage.
            throw OpenError{OpenFailure::Corrupt, std::string("not a preferences database: ") + sqlite3_errmsg(db)};
        }
        if (rc != SQLITE_OK) throw OpenError{Classify(rc), sqlite3_errmsg(db)};
        return stmt;
    }

    // Runs the lookup of key; a failure to read is reported like a failed write.
    bool Find(Query& q, std::string_view key) {
        q.Text(1, key);
        int rc = q.Step();
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) ReportFailure("read", key);
        return false;
    }

    // The first failure after opening is reported; a failing disk would otherwise flood the log every frame.
    void ReportFailure(std::string_view what, std::string_view key) {
        if (failureReported) return;
        failureReported = true;
        Log::Error("Preferences " + shownName + ": could not " + std::string(what) + " \"" + std::string(key) +
                   "\" (" + sqlite3_errmsg(db) + "); further preference errors are not reported");
    }
};

namespace {
// "<path>.corrupt", or the first free numbered name when an older one is still there.
std::string AsideName(const std::string& path) {
    std::string name = path + ".corrupt";
    std::error_code ec;
    for (int n = 1; fs::exists(fs::symlink_status(name, ec)) && n < 1000; ++n) {
        name = path + ".corrupt." + std::to_string(n);
    }
    return name;
}
}  // namespace

std::unique_ptr<PreferenceStore::Impl> PreferenceStore::Impl::Open(const std::string& file, bool inMemory) {
    auto impl = std::make_unique<Impl>();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | (inMemory ? SQLITE_OPEN_MEMORY : 0);
    int rc = sqlite3_open_v2(file.c_str(), &impl->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string reason = impl->db ? sqlite3_errmsg(impl->db) : sqlite3_errstr(rc);
        throw OpenError{Classify(rc), reason};
    }
    sqlite3_extended_result_codes(impl->db, 1);
    // A second copy of the game holding the file waits briefly instead of failing a write outright.
    sqlite3_busy_timeout(impl->db, 1000);

    // The default rollback journal with full sync: every autocommitted write has reached the disk when
    // sqlite3_step returns, and between runs the store is one file with no -wal/-shm companions to lose
    // when it is copied or moved aside. Writes are a handful per screen, so WAL's cheaper commits buy nothing.
    impl->Exec("PRAGMA synchronous = FULL");
    impl->Exec("CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)");

    // Garbage after a valid header (a truncated copy, a torn sector) only shows when the pages are read.
    sqlite3_stmt* check = impl->Prepare("PRAGMA quick_check");
    std::string verdict;
    {
        Query q(check);
        rc = q.Step();
        if (rc == SQLITE_ROW) verdict = q.ColumnText(0);
    }
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW) throw OpenError{Classify(rc), sqlite3_errmsg(impl->db)};
    if (verdict != "ok") throw OpenError{OpenFailure::Corrupt, "failed its integrity check: " + verdict};

    impl->select = impl->Prepare("SELECT type, value FROM preferences WHERE key = ?1");
    impl->upsert = impl->Prepare("INSERT OR REPLACE INTO preferences (key, type, value) VALUES (?1, ?2, ?3)");
    impl->remove = impl->Prepare("DELETE FROM preferences WHERE key = ?1");
    impl->keys = impl->Prepare("SELECT key FROM preferences ORDER BY key");
    if (!inMemory) impl->path = file;
    impl->shownName = inMemory ? "in memory" : "file " + file;
    return impl;
}

std::unique_ptr<PreferenceStore::Impl> PreferenceStore::Impl::OpenMemory() {
    try {
        return Open(":memory:", true);
    } catch (const OpenError&) {
        // An in-memory database only fails to open when memory itself has run out.
        throw std::bad_alloc();
    }
}

std::unique_ptr<PreferenceStore::Impl> PreferenceStore::Impl::CopyIntoMemory(Impl& source, std::string& error) {
    auto memory = OpenMemory();
    sqlite3_backup* backup = sqlite3_backup_init(memory->db, "main", source.db, "main");
    if (!backup) {
        error = sqlite3_errmsg(memory->db);
        return OpenMemory();
    }
    sqlite3_backup_step(backup, -1);
    if (sqlite3_backup_finish(backup) != SQLITE_OK) {
        error = sqlite3_errmsg(memory->db);
        return OpenMemory();
    }
    return memory;
}

PreferenceStore::PreferenceStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PreferenceStore::~PreferenceStore() = default;

std::unique_ptr<PreferenceStore> PreferenceStore::OpenInMemory() {
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(Impl::OpenMemory()));
}

std::unique_ptr<PreferenceStore> PreferenceStore::OpenFile(const std::string& path) {
    const std::string head = "Preferences file " + path;
    const std::string inMemory = "; preferences are kept in memory for this run";
    try {
        auto impl = Impl::Open(path, false);
        if (sqlite3_db_readonly(impl->db, "main") == 1) {
            std::string error;
            auto copy = Impl::CopyIntoMemory(*impl, error);
            if (error.empty()) {
                Log::Error(head + " is read-only; its values are used and changes are kept in memory for this run");
            } else {
                Log::Error(head + " is read-only and could not be read (" + error + ")" + inMemory);
            }
            return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(copy)));
        }
        return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(impl)));
    } catch (const OpenError& first) {
        if (first.kind == OpenFailure::Unusable) {
            Log::Error(head + " cannot be opened (" + first.reason + ")" + inMemory);
            return OpenInMemory();
        }
        const std::string aside = AsideName(path);
        std::error_code ec;
        fs::rename(path, aside, ec);
        if (ec) {
            Log::Error(head + " is unreadable (" + first.reason + ") and could not be moved aside to " + aside + " (" +
                       ec.message() + ")" + inMemory);
            return OpenInMemory();
        }
        try {
            auto impl = Impl::Open(path, false);
            Log::Error(head + " is unreadable (" + first.reason + "); moved aside to " + aside + " and started fresh");
            return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(impl)));
        } catch (const OpenError& second) {
            Log::Error(head + " is unreadable (" + first.reason + "); moved aside to " + aside +
                       " but a fresh file could not be created (" + second.reason + ")" + inMemory);
            return OpenInMemory();
        }
    }
}

int PreferenceStore::GetInt(std::string_view key, int def) const {
    Query q(impl_->select);
    if (!impl_->Find(q, key) || q.ColumnText(0) != kInt || q.ColumnType(1) != SQLITE_INTEGER) return def;
    sqlite3_int64 v = sqlite3_column_int64(q.get(), 1);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return def;
    return static_cast<int>(v);
}

void PreferenceStore::SetInt(std::string_view key, int value) {
    Query q(impl_->upsert);
    q.Text(1, key);
    q.Text(2, kInt);
    q.Int(3, value);
    if (q.Step() != SQLITE_DONE) impl_->ReportFailure("write", key);
}

float PreferenceStore::GetFloat(std::string_view key, float def) const {
    Query q(impl_->select);
    if (!impl_->Find(q, key) || q.ColumnText(0) != kFloat || q.ColumnType(1) != SQLITE_FLOAT) return def;
    return static_cast<float>(sqlite3_column_double(q.get(), 1));
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
    if (std::isnan(value)) {
        Log::Warning("Preferences: refused to store NaN under \"" + std::string(key) + "\"");
        return;
    }
    Query q(impl_->upsert);
    q.Text(1, key);
    q.Text(2, kFloat);
    q.Real(3, value);
    if (q.Step() != SQLITE_DONE) impl_->ReportFailure("write", key);
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view def) const {
    Query q(impl_->select);
    if (!impl_->Find(q, key) || q.ColumnText(0) != kString || q.ColumnType(1) != SQLITE_TEXT) return std::string(def);
    return q.ColumnText(1);
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    Query q(impl_->upsert);
    q.Text(1, key);
    q.Text(2, kString);
    q.Text(3, value);
    if (q.Step() != SQLITE_DONE) impl_->ReportFailure("write", key);
}

bool PreferenceStore::HasKey(std::string_view key) const {
    Query q(impl_->select);
    return impl_->Find(q, key);
}

std::optional<PreferenceType> PreferenceStore::TypeOf(std::string_view key) const {
    Query q(impl_->select);
    if (!impl_->Find(q, key)) return std::nullopt;
    const std::string type = q.ColumnText(0);
    if (type == kInt) return PreferenceType::Int;
    if (type == kFloat) return PreferenceType::Float;
    return PreferenceType::String;
}

void PreferenceStore::DeleteKey(std::string_view key) {
    Query q(impl_->remove);
    q.Text(1, key);
    if (q.Step() != SQLITE_DONE) impl_->ReportFailure("delete", key);
}

std::vector<std::string> PreferenceStore::Keys() const {
    std::vector<std::string> out;
    Query q(impl_->keys);
    int rc;
    while ((rc = q.Step()) == SQLITE_ROW) out.push_back(q.ColumnText(0));
    if (rc != SQLITE_DONE) impl_->ReportFailure("list", "keys");
    return out;
}

const std::string& PreferenceStore::path() const { return impl_->path; }
bool PreferenceStore::isInMemory() const { return impl_->path.empty(); }

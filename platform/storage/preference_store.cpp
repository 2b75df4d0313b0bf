#include "platform/storage/preference_store.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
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
enum class OpenFailure { Unusable, Locked, Corrupt };

struct OpenError {
    OpenFailure kind;
    std::string reason;
};

OpenFailure Classify(int rc) {
    int primary = rc & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) return OpenFailure::Corrupt;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return OpenFailure::Locked;
    return OpenFailure::Unusable;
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
    std::string path;       // empty in memory
    std::string shownName;  // how log lines name the store
    bool failureReported = false;
    int busyTimeoutMs = PreferenceStore::kBusyTimeoutMs;
    bool fallback = false;  // meant for a file, running in memory: nothing reaches the disk

    // A change the file refused, kept until a retry writes it.
    struct Kept {
        bool erased = false;
        PreferenceType type = PreferenceType::Int;
        int i = 0;
        double f = 0;
        std::string s;
    };
    std::map<std::string, Kept, std::less<>> kept;

    // The changes of the open Transaction, written at its commit; batchBegun when the file's write lock
    // is held for it.
    std::map<std::string, Kept, std::less<>> batch;
    bool batchOpen = false;
    bool batchBegun = false;

    static std::unique_ptr<Impl> Open(const std::string& file, bool inMemory, int busyTimeoutMs);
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

    // Runs a statement that returns no rows; false when it failed.
    bool Run(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // The newest change of key that is not in the file yet: the open transaction's, else a kept one.
    const Kept* FindKept(std::string_view key) const {
        if (auto it = batch.find(key); it != batch.end()) return &it->second;
        auto it = kept.find(key);
        return it == kept.end() ? nullptr : &it->second;
    }

    bool StepWrite(std::string_view key, const Kept& change) {
        if (change.erased) {
            Query q(remove);
            q.Text(1, key);
            return q.Step() == SQLITE_DONE;
        }
        Query q(upsert);
        q.Text(1, key);
        switch (change.type) {
            case PreferenceType::Int:
                q.Text(2, kInt);
                q.Int(3, change.i);
                break;
            case PreferenceType::Float:
                q.Text(2, kFloat);
                q.Real(3, change.f);
                break;
            case PreferenceType::String:
                q.Text(2, kString);
                q.Text(3, change.s);
                break;
        }
        return q.Step() == SQLITE_DONE;
    }

    void Write(std::string_view key, Kept change, Event<bool>& changed) {
        if (batchOpen) {
            batch.insert_or_assign(std::string(key), std::move(change));
            return;
        }
        if (!kept.empty()) {
            // Already failing: waiting for the lock again on every write would stall the game each time.
            // The next retry writes it with the rest.
            kept.insert_or_assign(std::string(key), std::move(change));
            return;
        }
        if (StepWrite(key, change)) return;
        Log::Error("Preferences " + shownName + ": could not " + (change.erased ? "delete" : "write") + " \"" +
                   std::string(key) + "\" (" + sqlite3_errmsg(db) +
                   "); changes are kept in memory and written when the file takes them again");
        kept.insert_or_assign(std::string(key), std::move(change));
        changed.Raise(true);
    }

    void BeginBatch() {
        assert(!batchOpen && "one Transaction at a time per store");
        batchOpen = true;
        // Already failing: the changes join the kept ones, which are written together by the next retry.
        batchBegun = kept.empty() && sqlite3_get_autocommit(db) && Run("BEGIN IMMEDIATE");
    }

    void EndBatch() {
        if (batchBegun && !sqlite3_get_autocommit(db)) Run("ROLLBACK");
        batchBegun = false;
        batchOpen = false;
        batch.clear();
    }

    bool CommitBatch(Event<bool>& changed) {
        std::map<std::string, Kept, std::less<>> changes = std::move(batch);
        bool ok = batchBegun;
        for (auto it = changes.begin(); ok && it != changes.end(); ++it) ok = StepWrite(it->first, it->second);
        ok = ok && Run("COMMIT");
        const std::string reason = ok ? std::string() : sqlite3_errmsg(db);
        EndBatch();
        if (ok || changes.empty()) return ok || kept.empty();
        const bool reported = !kept.empty();
        const size_t count = changes.size();
        for (auto& [key, change] : changes) kept.insert_or_assign(key, std::move(change));
        if (reported) return false;
        Log::Error("Preferences " + shownName + ": could not write " +
                   (count == 1 ? std::string("a change") : std::to_string(count) + " changes together") + " (" +
                   reason + "); changes are kept in memory and written when the file takes them again");
        changed.Raise(true);
        return false;
    }

    // Writes every kept change in one transaction, waiting at most timeoutMs for a lock.
    bool Retry(int timeoutMs) {
        if (kept.empty()) return true;
        if (batchOpen) return false;
        sqlite3_busy_timeout(db, timeoutMs);
        bool ok = Run("BEGIN IMMEDIATE");
        for (auto it = kept.begin(); ok && it != kept.end(); ++it) ok = StepWrite(it->first, it->second);
        ok = ok && Run("COMMIT");
        if (!sqlite3_get_autocommit(db)) Run("ROLLBACK");
        sqlite3_busy_timeout(db, busyTimeoutMs);
        if (!ok) return false;
        const size_t count = kept.size();
        kept.clear();
        Log::Info("Preferences " + shownName + ": writes succeed again; " +
                  (count == 1 ? std::string("the change") : "the " + std::to_string(count) + " changes") +
                  " kept in memory " + (count == 1 ? "is" : "are") + " on disk");
        return true;
    }

    // The first failure after opening is reported; a failing disk would otherwise flood the log every frame.
    void ReportFailure(std::string_view what, std::string_view key) {
        if (failureReported) return;
        failureReported = true;
        Log::Error("Preferences " + shownName + ": could not " + std::string(what) + " \"" + std::string(key) + "\" (" +
                   sqlite3_errmsg(db) + "); further preference errors are not reported");
    }
};

namespace {
std::string Duration(int ms) { return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms"; }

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

std::unique_ptr<PreferenceStore::Impl> PreferenceStore::Impl::Open(const std::string& file, bool inMemory,
                                                                   int busyTimeoutMs) {
    auto impl = std::make_unique<Impl>();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | (inMemory ? SQLITE_OPEN_MEMORY : 0);
    int rc = sqlite3_open_v2(file.c_str(), &impl->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string reason = impl->db ? sqlite3_errmsg(impl->db) : sqlite3_errstr(rc);
        throw OpenError{Classify(rc), reason};
    }
    sqlite3_extended_result_codes(impl->db, 1);
    // A second copy of the game writes now and then, each write a few milliseconds: waiting for it is
    // better than failing. Only a lock held for seconds (a stuck program) gets past this wait.
    impl->busyTimeoutMs = busyTimeoutMs;
    sqlite3_busy_timeout(impl->db, busyTimeoutMs);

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
        return Open(":memory:", true, kBusyTimeoutMs);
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

PreferenceStore::~PreferenceStore() {
    // The last chance for the kept changes, so this one may wait for a lock. Listeners are not told:
    // whoever listened may already be gone.
    if (!impl_->kept.empty() && !impl_->Retry(impl_->busyTimeoutMs)) {
        Log::Error("Preferences " + impl_->shownName + ": " + std::to_string(impl_->kept.size()) +
                   " changes could not be written before closing (" + sqlite3_errmsg(impl_->db) + ") and are lost");
    }
}

std::unique_ptr<PreferenceStore> PreferenceStore::OpenInMemory() {
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(Impl::OpenMemory()));
}

std::unique_ptr<PreferenceStore> PreferenceStore::OpenFile(const std::string& path, int busyTimeoutMs) {
    const std::string head = "Preferences file " + path;
    const std::string inMemory = "; preferences are kept in memory for this run";
    auto Fallback = [](std::unique_ptr<Impl> impl = nullptr) {
        if (!impl) impl = Impl::OpenMemory();
        impl->fallback = true;
        return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(impl)));
    };
    try {
        auto impl = Impl::Open(path, false, busyTimeoutMs);
        if (sqlite3_db_readonly(impl->db, "main") == 1) {
            std::string error;
            auto copy = Impl::CopyIntoMemory(*impl, error);
            if (error.empty()) {
                Log::Error(head + " is read-only; its values are used and changes are kept in memory for this run");
            } else {
                Log::Error(head + " is read-only and could not be read (" + error + ")" + inMemory);
            }
            return Fallback(std::move(copy));
        }
        return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(impl)));
    } catch (const OpenError& first) {
        if (first.kind == OpenFailure::Locked) {
            Log::Error(head + " is locked by another program (still after " + Duration(busyTimeoutMs) +
                       "); this run starts without its values and keeps changes in memory, leaving the file as it is");
            return Fallback();
        }
        if (first.kind == OpenFailure::Unusable) {
            Log::Error(head + " cannot be opened (" + first.reason + ")" + inMemory);
            return Fallback();
        }
        const std::string aside = AsideName(path);
        std::error_code ec;
        fs::rename(path, aside, ec);
        if (ec) {
            Log::Error(head + " is unreadable (" + first.reason + ") and could not be moved aside to " + aside + " (" +
                       ec.message() + ")" + inMemory);
            return Fallback();
        }
        try {
            auto impl = Impl::Open(path, false, busyTimeoutMs);
            Log::Error(head + " is unreadable (" + first.reason + "); moved aside to " + aside + " and started fresh");
            return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(impl)));
        } catch (const OpenError& second) {
            Log::Error(head + " is unreadable (" + first.reason + "); moved aside to " + aside +
                       " but a fresh file could not be created (" + second.reason + ")" + inMemory);
            return Fallback();
        }
    }
}

int PreferenceStore::GetInt(std::string_view key, int def) const {
    if (const Impl::Kept* k = impl_->FindKept(key)) return !k->erased && k->type == PreferenceType::Int ? k->i : def;
    Query q(impl_->select);
    if (!impl_->Find(q, key) || q.ColumnText(0) != kInt || q.ColumnType(1) != SQLITE_INTEGER) return def;
    sqlite3_int64 v = sqlite3_column_int64(q.get(), 1);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return def;
    return static_cast<int>(v);
}

void PreferenceStore::SetInt(std::string_view key, int value) {
    Impl::Kept change;
    change.type = PreferenceType::Int;
    change.i = value;
    impl_->Write(key, std::move(change), onWritesFailingChanged);
}

float PreferenceStore::GetFloat(std::string_view key, float def) const {
    if (const Impl::Kept* k = impl_->FindKept(key))
        return !k->erased && k->type == PreferenceType::Float ? static_cast<float>(k->f) : def;
    Query q(impl_->select);
    if (!impl_->Find(q, key) || q.ColumnText(0) != kFloat || q.ColumnType(1) != SQLITE_FLOAT) return def;
    return static_cast<float>(sqlite3_column_double(q.get(), 1));
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        Log::Warning(std::string("Preferences: refused to store ") + (std::isnan(value) ? "NaN" : "infinity") +
                     " under \"" + std::string(key) + "\"; the old value is kept");
        return;
    }
    Impl::Kept change;
    change.type = PreferenceType::Float;
    change.f = value;
    impl_->Write(key, std::move(change), onWritesFailingChanged);
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view def) const {
    if (const Impl::Kept* k = impl_->FindKept(key))
        return !k->erased && k->type == PreferenceType::String ? k->s : std::string(def);
    Query q(impl_->select);
    if (!impl_->Find(q, key) || q.ColumnText(0) != kString || q.ColumnType(1) != SQLITE_TEXT) return std::string(def);
    return q.ColumnText(1);
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    Impl::Kept change;
    change.type = PreferenceType::String;
    change.s = std::string(value);
    impl_->Write(key, std::move(change), onWritesFailingChanged);
}

bool PreferenceStore::HasKey(std::string_view key) const {
    if (const Impl::Kept* k = impl_->FindKept(key)) return !k->erased;
    Query q(impl_->select);
    return impl_->Find(q, key);
}

std::optional<PreferenceType> PreferenceStore::TypeOf(std::string_view key) const {
    if (const Impl::Kept* k = impl_->FindKept(key)) {
        if (k->erased) return std::nullopt;
        return k->type;
    }
    Query q(impl_->select);
    if (!impl_->Find(q, key)) return std::nullopt;
    const std::string type = q.ColumnText(0);
    if (type == kInt) return PreferenceType::Int;
    if (type == kFloat) return PreferenceType::Float;
    return PreferenceType::String;
}

void PreferenceStore::DeleteKey(std::string_view key) {
    Impl::Kept change;
    change.erased = true;
    impl_->Write(key, std::move(change), onWritesFailingChanged);
}

std::vector<std::string> PreferenceStore::Keys() const {
    std::vector<std::string> out;
    if (impl_->batchOpen && !impl_->batch.empty()) {
        // Rare (a transaction listing keys): merged by hand rather than slowing the common path.
        std::map<std::string, bool, std::less<>> present;
        {
            Query q(impl_->keys);
            while (q.Step() == SQLITE_ROW) present[q.ColumnText(0)] = true;
        }
        for (const auto* changes : {&impl_->kept, &impl_->batch})
            for (const auto& [key, change] : *changes) present[key] = !change.erased;
        for (const auto& [key, shown] : present)
            if (shown) out.push_back(key);
        return out;
    }
    {
        Query q(impl_->keys);
        int rc;
        while ((rc = q.Step()) == SQLITE_ROW) {
            std::string key = q.ColumnText(0);
            if (!impl_->FindKept(key)) out.push_back(std::move(key));
        }
        if (rc != SQLITE_DONE) impl_->ReportFailure("list", "keys");
    }
    if (impl_->kept.empty()) return out;
    for (const auto& [key, change] : impl_->kept)
        if (!change.erased) out.push_back(key);
    std::sort(out.begin(), out.end());
    return out;
}

const std::string& PreferenceStore::path() const { return impl_->path; }
bool PreferenceStore::isInMemory() const { return impl_->path.empty(); }
bool PreferenceStore::writesFailing() const { return impl_->fallback || !impl_->kept.empty(); }

bool PreferenceStore::inTransaction() const { return impl_->batchOpen; }

PreferenceStore::Transaction::Transaction(PreferenceStore& store) : store_(store) { store_.impl_->BeginBatch(); }

PreferenceStore::Transaction::~Transaction() {
    if (!done_) store_.impl_->EndBatch();
}

bool PreferenceStore::Transaction::Commit() {
    if (done_) return !store_.writesFailing();
    done_ = true;
    return store_.impl_->CommitBatch(store_.onWritesFailingChanged);
}

bool PreferenceStore::RetryWrites() {
    if (impl_->kept.empty()) return true;
    // A retry never waits for a lock: it runs from the frame, and the next one comes a second later.
    if (!impl_->Retry(0)) return false;
    onWritesFailingChanged.Raise(false);
    return true;
}

void PreferenceStore::SetRefuseWritesForTest(bool refuse) {
    impl_->Run(refuse ? "PRAGMA query_only = ON" : "PRAGMA query_only = OFF");
}

void PreferenceStore::SetLockForTest(TestLock lock) {
    if (!sqlite3_get_autocommit(impl_->db)) impl_->Run("COMMIT");
    if (lock == TestLock::Writes) impl_->Run("BEGIN IMMEDIATE");
    if (lock == TestLock::Everything) impl_->Run("BEGIN EXCLUSIVE");
}

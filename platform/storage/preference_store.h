#pragma once
// The preference store: integers, floats and strings under string keys, kept in one SQLite file in the
// data folder (in memory for unit tests). Every write is on disk when the setter returns, unless the file
// refuses it (a full disk, a read-only mount, another copy of the game holding the lock for longer than
// the busy timeout): then the change is kept in memory, reads return it, and RetryWrites (which the world
// calls once a second) writes everything kept in one transaction once the file takes writes again; so
// does closing the store. One error line says when writes start failing and one line when they succeed
// again; writesFailing() and onWritesFailingChanged let the interface tell the player that progress is not
// being saved (the notice itself belongs to the interface).
//
// Each key holds one type: the last Set decides it. A read of a key stored with another type returns the
// default, as a read of a missing key does (GetInt("Name") after SetString("Name", …) gives def).
//
// Opening never fails: a file that is not a database is moved aside to "<path>.corrupt" and a fresh store
// is created in its place; a file that cannot be used at all leaves the store in memory for this run.
// Either way one error line says what happened. Single-threaded, like the rest of the engine.
//
// A file still locked by another program after the busy timeout is left exactly as it is: the run starts
// from an empty store in memory and never writes to the file. Writing later from that empty start would
// replace the player's real progress; leaving the file alone loses only this run's changes, and
// writesFailing() stays true so the player can be told.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/event.h"

enum class PreferenceType { Int, Float, String };

class PreferenceStore {
public:
    // How long an operation waits for another copy of the game to release the file.
    static constexpr int kBusyTimeoutMs = 5000;

    static std::unique_ptr<PreferenceStore> OpenFile(const std::string& path, int busyTimeoutMs = kBusyTimeoutMs);
    static std::unique_ptr<PreferenceStore> OpenInMemory();
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    int GetInt(std::string_view key, int def = 0) const;
    void SetInt(std::string_view key, int value);
    float GetFloat(std::string_view key, float def = 0) const;
    // NaN and infinity are refused with a warning, so a bad computation cannot poison a stored setting.
    void SetFloat(std::string_view key, float value);
    std::string GetString(std::string_view key, std::string_view def = "") const;
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    // The type the key was last written with; empty when absent.
    std::optional<PreferenceType> TypeOf(std::string_view key) const;
    void DeleteKey(std::string_view key);
    // Every key, sorted.
    std::vector<std::string> Keys() const;

    // The file behind the store; empty when it lives in memory (also after a failed open).
    const std::string& path() const;
    bool isInMemory() const;

    // True while changes do not reach the disk: writes the file refused are kept in memory, or a store
    // meant for a file runs in memory because the file could not be used.
    bool writesFailing() const;
    // Raised with the new state when writesFailing() changes.
    Event<bool> onWritesFailingChanged;
    // Writes the kept changes in one transaction without waiting for a lock; true when nothing is left
    // kept. Costs nothing when nothing is kept.
    bool RetryWrites();

    // Writes that reach the file together or not at all: a crash between them leaves either every
    // change of the transaction on disk or none. The file is locked for writing from the start, so what
    // is read through the store meanwhile (which sees the transaction's own changes) cannot be changed by
    // another copy of the game before the commit. While it is open every write of the store joins it.
    // When the file refuses it, or writes are failing already, its changes are kept in memory with the
    // rest, and RetryWrites writes them all in one transaction, so they still arrive as one. Dropped
    // without Commit, it changes nothing. One at a time per store.
    class Transaction {
    public:
        explicit Transaction(PreferenceStore& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        int GetInt(std::string_view key, int def = 0) const { return store_.GetInt(key, def); }
        void SetInt(std::string_view key, int value) { store_.SetInt(key, value); }
        float GetFloat(std::string_view key, float def = 0) const { return store_.GetFloat(key, def); }
        void SetFloat(std::string_view key, float value) { store_.SetFloat(key, value); }
        std::string GetString(std::string_view key, std::string_view def = "") const {
            return store_.GetString(key, def);
        }
        void SetString(std::string_view key, std::string_view value) { store_.SetString(key, value); }
        // Writes every change at once; true when they are on disk (false: kept in memory for a retry).
        bool Commit();

    private:
        PreferenceStore& store_;
        bool done_ = false;
    };
    // True while a Transaction is open.
    bool inTransaction() const;

    // Test-only: the file refuses every write (as a full disk would) until called with false.
    void SetRefuseWritesForTest(bool refuse);
    // Test-only: holds the file's lock as another copy of the game in mid-write would: Writes blocks
    // other writers, Everything blocks readers too.
    enum class TestLock { None, Writes, Everything };
    void SetLockForTest(TestLock lock);

private:
    struct Impl;
    explicit PreferenceStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

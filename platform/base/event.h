#pragma once
// Ordered lists of callbacks. A member callback has an identity (object and member), so the same one is
// refused when added twice and can be removed; a free callback is removed by the token Add returns.
// Raising runs the callbacks present when it started, in the order they were added; callbacks removed
// during a raise are skipped, callbacks added during a raise run from the next raise on.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using EventToken = std::uint64_t;

template <class... Args>
class Event {
public:
    template <class C>
    bool Add(C* object, void (C::*member)(Args...)) {
        if (!object || Contains(object, member)) return false;
        auto e = std::make_unique<Entry>();
        e->object = object;
        StoreMember(*e, member);
        e->call = [](void* obj, const Entry& self, Args... args) {
            void (C::*m)(Args...);
            std::memcpy(&m, self.member.data(), sizeof(m));
            (static_cast<C*>(obj)->*m)(args...);
        };
        entries_.push_back(std::move(e));
        return true;
    }

    template <class C>
    bool Remove(C* object, void (C::*member)(Args...)) {
        for (auto& e : entries_) {
            if (!e->removed && e->object == object && SameMember(*e, member)) {
                Erase(*e);
                return true;
            }
        }
        return false;
    }

    template <class C>
    bool Contains(C* object, void (C::*member)(Args...)) const {
        for (const auto& e : entries_)
            if (!e->removed && e->object == object && SameMember(*e, member)) return true;
        return false;
    }

    EventToken Add(std::function<void(Args...)> callback) {
        auto e = std::make_unique<Entry>();
        e->token = ++lastToken_;
        e->function = std::move(callback);
        entries_.push_back(std::move(e));
        return lastToken_;
    }

    bool Remove(EventToken token) {
        for (auto& e : entries_) {
            if (!e->removed && e->token == token && token != 0) {
                Erase(*e);
                return true;
            }
        }
        return false;
    }

    // Removes every callback bound to this object (used when an object goes away).
    void RemoveObject(const void* object) {
        for (auto& e : entries_)
            if (!e->removed && e->object == object) Erase(*e);
    }

    void Raise(Args... args) {
        ++raising_;
        const size_t count = entries_.size();
        for (size_t i = 0; i < count; ++i) {
            // Entries live on the heap, so a callback that adds more does not move this one.
            Entry* e = entries_[i].get();
            if (e->removed) continue;
            if (e->function) e->function(args...);
            else
                e->call(e->object, *e, args...);
        }
        if (--raising_ == 0 && hasRemoved_) Compact();
    }

    size_t size() const {
        size_t n = 0;
        for (const auto& e : entries_) n += e->removed ? 0u : 1u;
        return n;
    }
    bool empty() const { return size() == 0; }
    void Clear() {
        for (auto& e : entries_) Erase(*e);
    }

private:
    struct Dummy {
        void F();
    };
    static constexpr size_t kMemberSize = sizeof(void(Dummy::*)());

    struct Entry {
        void* object = nullptr;
        std::array<unsigned char, kMemberSize> member{};
        void (*call)(void*, const Entry&, Args...) = nullptr;
        std::function<void(Args...)> function;
        EventToken token = 0;
        bool removed = false;
    };

    template <class C>
    static void StoreMember(Entry& e, void (C::*member)(Args...)) {
        static_assert(sizeof(member) <= kMemberSize, "member pointer too large");
        std::memcpy(e.member.data(), &member, sizeof(member));
    }
    template <class C>
    static bool SameMember(const Entry& e, void (C::*member)(Args...)) {
        if (e.function) return false;
        std::array<unsigned char, kMemberSize> bytes{};
        std::memcpy(bytes.data(), &member, sizeof(member));
        return bytes == e.member;
    }

    // Removal during a raise only marks the entry; the list is compacted once the raise is over.
    void Erase(Entry& e) {
        e.removed = true;
        e.object = nullptr;
        hasRemoved_ = true;
        if (raising_ == 0) Compact();
    }
    void Compact() {
        std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->removed; });
        hasRemoved_ = false;
    }

    std::vector<std::unique_ptr<Entry>> entries_;
    EventToken lastToken_ = 0;
    int raising_ = 0;
    bool hasRemoved_ = false;
};

#pragma once
// A headless world for unit tests: fixed 1/60 s frames, seed 1, console log silenced.
#include <concepts>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/scene/world.h"

class TestWorld : public World {
public:
    TestWorld();
    ~TestWorld();

    // A new object carrying one component, its fields set by `setup` before it wakes.
    template <class T, class Setup>
    requires std::invocable<Setup, T&> T& Spawn(Setup&& setup, std::string name = "Test") {
        T* c = nullptr;
        {
            BuildScope scope(*this);
            c = CreateObject(std::move(name))->AddComponent<T>();
            setup(*c);
        }
        return *c;
    }
    template <class T>
    T& Spawn(std::string name = "Test") {
        return Spawn<T>([](T&) {}, std::move(name));
    }

    // Frames until this much game time has passed (needs a time scale above 0).
    void AdvanceGameSeconds(double seconds);

    LogCapture log;
};

// Records the order in which things happen.
struct Journal {
    std::vector<std::string> entries;
    void Add(std::string s) { entries.push_back(std::move(s)); }
    std::string Joined() const;
};

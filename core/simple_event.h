#pragma once
// A reusable event that several objects share; the same callback is registered at most once.
#include "platform/base/event.h"

class SimpleEvent {
public:
    Event<> eventHappened;

    template <class C>
    void Subscribe(C* object, void (C::*callback)()) {
        if (eventHappened.Contains(object, callback)) return;
        eventHappened.Add(object, callback);
        ++actions_;
    }
    template <class C>
    void Unsubscribe(C* object, void (C::*callback)()) {
        if (eventHappened.Remove(object, callback)) --actions_;
    }
    void Invoke() { eventHappened.Raise(); }
    int actionCount() const { return actions_; }

private:
    int actions_ = 0;  // callbacks registered now
};

/*
 * Keeps parameters in one map keyed by the name's hash, so firing a trigger by name or by cached
 * id reaches the same entry. Writers create a missing entry, while readers look it up without
 * inserting and return false or zero. Names with equal hashes share an entry.
 */
#include "platform/scene/animator.h"

int Animator::StringToHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        // The cast stops bytes above 127 from sign-extending into the upper bits where char is
        // signed.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

void Animator::SetTrigger(int id) { SetTrigger(id, {}); }

void Animator::SetTrigger(int id, std::string_view name) {
    Parameter& p = params_[id];
    // An entry fired by bare id stays unnamed until a call brings the name.
    if (p.name.empty()) p.name = std::string(name);
    p.triggerSet = true;
    ++p.triggerCount;
}

void Animator::ResetTrigger(std::string_view name) { Param(name).triggerSet = false; }

Animator::Parameter& Animator::Param(std::string_view name) {
    Parameter& p = params_[StringToHash(name)];
    if (p.name.empty()) p.name = std::string(name);
    return p;
}

const Animator::Parameter* Animator::Find(std::string_view name) const {
    auto it = params_.find(StringToHash(name));
    return it == params_.end() ? nullptr : &it->second;
}

bool Animator::GetBool(std::string_view name) const {
    auto* p = Find(name);
    return p && p->boolean;
}
float Animator::GetFloat(std::string_view name) const {
    auto* p = Find(name);
    return p ? p->real : 0.0f;
}
int Animator::GetInteger(std::string_view name) const {
    auto* p = Find(name);
    return p ? p->integer : 0;
}
bool Animator::IsTriggerSet(std::string_view name) const {
    auto* p = Find(name);
    return p && p->triggerSet;
}
int Animator::TriggerCount(std::string_view name) const {
    auto* p = Find(name);
    return p ? p->triggerCount : 0;
}

int Animator::TriggerCount(int id) const {
    auto it = params_.find(id);
    return it == params_.end() ? 0 : it->second.triggerCount;
}

bool Animator::ConsumeTrigger(std::string_view name) {
    auto it = params_.find(StringToHash(name));
    if (it == params_.end() || !it->second.triggerSet) return false;
    // Three firings before one consume give a single true; triggerCount stays 3.
    it->second.triggerSet = false;
    return true;
}

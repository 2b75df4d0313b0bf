#pragma once
// Animation controllers with named parameters and the pose flags presenters draw. The logic sets both.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/scene/scene.h"

class Animator : public Component {
public:
    // The pose presenters draw, set by the logic beside the parameters it names.
    bool seated = false;  ///< sitting on a seat: the figure sinks onto it
    bool aiming = false;  ///< the right arm raised straight ahead

    // A stable id for a parameter name (FNV-1a), as the logic caches it.
    static int StringToHash(std::string_view name);

    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name), name); }
    void SetTrigger(int id);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool v) { Param(name).boolean = v; }
    void SetFloat(std::string_view name, float v) { Param(name).real = v; }
    void SetInteger(std::string_view name, int v) { Param(name).integer = v; }
    bool GetBool(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    // A trigger stays set until a presenter consumes it; the count says how often it was fired.
    bool IsTriggerSet(std::string_view name) const;
    int TriggerCount(std::string_view name) const;
    int TriggerCount(int id) const;
    bool ConsumeTrigger(std::string_view name);

    struct Parameter {
        std::string name;
        bool boolean = false;
        float real = 0.0f;
        int integer = 0;
        bool triggerSet = false;
        int triggerCount = 0;
    };
    const std::map<int, Parameter>& parameters() const { return params_; }

private:
    void SetTrigger(int id, std::string_view name);
    Parameter& Param(std::string_view name);
    const Parameter* Find(std::string_view name) const;
    std::map<int, Parameter> params_;
};

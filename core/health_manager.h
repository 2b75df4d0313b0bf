#pragma once
// The small health-and-hit layer shared by the officer and the armed criminals: a hit arrives as a
// DamageInfo (the "HitCallback" message) or as a direct TakeDamage call.
#include <array>
#include <cstdint>

#include "platform/base/math.h"
#include "platform/scene/scene.h"
#include "platform/scene/sequence.h"

class Collider;
class HealthController;
class HurtMarker;
class Text;

class HealthManager : public Component {
public:
    // One hit.
    struct DamageInfo {
        Vector3 location;               ///< world point of the hit
        Vector3 direction;              ///< the shot's direction
        float damage = 0.0f;
        Collider* bodyPart = nullptr;   ///< the collider that was hit
        SceneObject* origin = nullptr;  ///< who fired; may be missing
    };

    bool dead = false;

    HealthManager();
    // The message-style entry for hits.
    void HitCallback(const DamageInfo& info);
    virtual void TakeDamage(Vector3 location, Vector3 direction, float damage, Collider* bodyPart,
                            SceneObject* origin);
};

// The officer's own fallback health: counts down from 100, draws hurt markers towards each shooter and,
// at 0, fades to black and reloads the first scene.
class SimplePlayerHealth : public HealthManager {
public:
    float health = 100.0f;
    SceneObject* canvas = nullptr;          ///< the layer hurt markers are drawn on
    SceneObject* hurtMarkerTemplate = nullptr;
    float decayFactor = 0.8f;               ///< share of a marker's strength kept per second
    Text* healthLabel = nullptr;            ///< where the drawing pass writes the health value

    // One marker per shooter: the direction towards it and how strong it still is.
    struct HurtMark {
        std::uint64_t shooter = 0;
        float angle = 0.0f;  ///< degrees from the officer's facing, clockwise
        float strength = 0.0f;
    };
    static constexpr int kMarks = 8;
    const std::array<HurtMark, kMarks>& hurtUI() const { return marks_; }

    void TakeDamage(Vector3 location, Vector3 direction, float damage, Collider* bodyPart,
                    SceneObject* origin) override;

private:
    void Awake() override;
    void Update() override;
    void OnGUI() override;
    Sequence DeathSequence();
    std::array<HurtMark, kMarks> marks_{};
};

// The officer's hit entry when the character kit's health carries the death path (the respawn panel):
// damage goes to the kit's health and its hurt marker; the kit's death sets `dead` and tells the
// officer's object "PlayerDead".
class OfficerHealth : public HealthManager {
public:
    HealthController* kitHealth = nullptr;  ///< on the same object when unset
    HurtMarker* hurtMarker = nullptr;

    void TakeDamage(Vector3 location, Vector3 direction, float damage, Collider* bodyPart,
                    SceneObject* origin) override;
    // Bound to the kit's death event.
    void OnKitDeath();

private:
    void Awake() override;
};

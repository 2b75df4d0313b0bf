#pragma once
// What the presenters draw: renderers with their materials, lines and particle effects. Plain state the
// logic sets; only the particle system keeps time, from the world's game clock.
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/scene/presentation.h"
#include "platform/scene/scene.h"

struct Material {
    Color color;
    bool emission = false;  ///< the emission switch: glows with emissionColor when on
    Color emissionColor{0, 0, 0, 1};
    std::string emissionMap;  ///< the presenter's name for the glow picture; empty glows evenly
};

// A drawn shape. The presenter picks the shape from look and sizes it by size times the object's scale.
class Renderer : public Component {
public:
    LookKind look = LookKind::Plain;
    Vector3 size{1, 1, 1};               ///< metres along the object's own axes, centred on it
    std::vector<Material> materials{1};  ///< at least one; the first is the main one
    float wear = 0.0f;                   ///< 0 intact .. 1 wrecked: a car body is drawn darker and dented

    Material& material() { return materials.front(); }
    const Material& material() const { return materials.front(); }
    bool isVisible() const { return isActiveAndEnabled(); }
};

// A strip through points (a route on the ground, a radar beam).
class LineRenderer : public Component {
public:
    std::vector<Vector3> positions;
    bool useWorldSpace = true;  ///< false: positions are in the object's own space
    bool loop = false;          ///< joins the last point back to the first
    float width = 0.2f;         ///< metres
    Color color;

    int positionCount() const { return static_cast<int>(positions.size()); }
    bool isVisible() const { return isActiveAndEnabled(); }
};

// An effect that emits particles over game time while playing. The presenter spawns what the emitted
// count grew by since it last looked.
class ParticleSystem : public Component {
public:
    std::string kind;            ///< "smoke", "sparks", "siren", ...
    float emissionRate = 10.0f;  ///< particles per second of game time
    float duration = 5.0f;       ///< seconds of one run; a looping system never ends
    bool loop = true;
    bool playOnAwake = false;

    // Starts a run; a system already playing carries on.
    void Play();
    // Stops emitting; what was emitted stays counted.
    void Stop();
    // Adds particles at once, playing or not.
    void Emit(int count) { emitted_ += count; }
    bool isPlaying() const;
    int emittedCount() const;

protected:
    void Awake() override;

private:
    double Elapsed() const;
    bool playing_ = false;
    double startTime_ = 0.0;
    int emitted_ = 0;  // from finished runs and Emit
};

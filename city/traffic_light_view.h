#pragma once
// Lamp views: one per signal head. A view lights and darkens its lamps on the controller's command and
// raises an event when its green (or arrow) is switched, which is how road users learn the state.
// A lamp is lit when its glass material glows with the lamp's lit picture; dark when the glow is off
// (the picture stays, so relighting needs nothing but the switch).
#include <string>

#include "platform/base/event.h"
#include "platform/scene/scene.h"

class Renderer;
struct Material;

class TLGraphicsControl : public Component {
public:
    Material* greenMat = nullptr;  ///< the green lamp's glass, fetched from mshG when created
    Material* redMat = nullptr;    ///< the red lamp's glass, fetched from mshR
    std::string greenG;            ///< lit picture of the green lamp (scene data)
    std::string redG;              ///< lit picture of the red lamp (scene data)
    Renderer* mshG = nullptr;      ///< scene data; the glass is its second material
    Renderer* mshR = nullptr;      ///< scene data

    virtual void ChangeGreen(bool on);
    void ChangeRed(bool on);
    // The glow of the green lamp only; raises nothing (the flicker uses it).
    void ChangeGreenEmission(bool on);

    bool isGreenLit() const { return IsLit(greenMat); }
    bool isRedLit() const { return IsLit(redMat); }

protected:
    void Awake() override;

    // The glass of a lamp: the renderer's second material; null (and a warning) when it has none.
    static Material* LampGlass(Renderer* lamp, const char* what, const std::string& view);
    static void Light(Material* glass, const std::string& picture, bool on);
    static void SetGlow(Material* glass, bool on);
    static bool IsLit(const Material* glass);
};

class ViewCarSemaphore : public TLGraphicsControl {
public:
    Material* yellowMat = nullptr;
    Material* arrowMat = nullptr;
    std::string yellowG;
    std::string arrowG;
    Renderer* mshY = nullptr;
    Renderer* mshA = nullptr;

    Event<bool> OnCarGreenChanged;
    Event<bool> OnArrowChanged;

    void ChangeGreen(bool on) override;
    void ChangeYellow(bool on);
    void ChangeArrow(bool on);
    // The glow of the arrow lamp only; raises nothing.
    void ChangeArrowEmission(bool on);

    bool isYellowLit() const { return IsLit(yellowMat); }
    bool isArrowLit() const { return IsLit(arrowMat); }

protected:
    void Awake() override;
};

class ViewPeopleSemaphore : public TLGraphicsControl {
public:
    Event<bool> OnPeopleGreenChanged;

    void ChangeGreen(bool on) override;
};

/*
 * Lights and darkens the lamps of signal heads by editing glass materials that Awake fetches from
 * the lamp renderers. The derived views add their own lamps and raise events after switching. A
 * lamp without glass leaves a null pointer, which the helpers accept, so switching it does nothing
 * while its event is still raised.
 */
#include "city/traffic_light_view.h"

#include "platform/base/log.h"
#include "platform/scene/render.h"

Material* TLGraphicsControl::LampGlass(Renderer* lamp, const char* what, const std::string& view) {
    if (!lamp) return nullptr;
    if (lamp->materials.size() < 2) {
        Log::Warning("Lamp view '" + view + "': the " + what + " lamp has no glass material");
        return nullptr;
    }
    // Points into the renderer's own list, so a change in the number of its materials could leave
    // the cached pointer dangling.
    return &lamp->materials[1];
}

void TLGraphicsControl::Light(Material* glass, const std::string& picture, bool on) {
    if (!glass) return;
    if (on) glass->emissionMap = picture;
    glass->emission = on;
}

void TLGraphicsControl::SetGlow(Material* glass, bool on) {
    if (glass) glass->emission = on;
}

bool TLGraphicsControl::IsLit(const Material* glass) { return glass && glass->emission; }

void TLGraphicsControl::Awake() {
    greenMat = LampGlass(mshG, "green", name());
    redMat = LampGlass(mshR, "red", name());
}

void TLGraphicsControl::ChangeGreen(bool on) { Light(greenMat, greenG, on); }

void TLGraphicsControl::ChangeRed(bool on) {
    // A controller switches its heads to red when it is created, which may come before the views' own
    // creation step.
    if (on && !redMat) redMat = LampGlass(mshR, "red", name());
    Light(redMat, redG, on);
}

void TLGraphicsControl::ChangeGreenEmission(bool on) { SetGlow(greenMat, on); }

void ViewCarSemaphore::Awake() {
    TLGraphicsControl::Awake();
    yellowMat = LampGlass(mshY, "yellow", name());
    arrowMat = LampGlass(mshA, "arrow", name());
}

void ViewCarSemaphore::ChangeGreen(bool on) {
    // The lamp is switched before the event is raised, so a listener that asks isGreenLit sees the
    // new state.
    TLGraphicsControl::ChangeGreen(on);
    OnCarGreenChanged.Raise(on);
}

void ViewCarSemaphore::ChangeYellow(bool on) { Light(yellowMat, yellowG, on); }

void ViewCarSemaphore::ChangeArrow(bool on) {
    Light(arrowMat, arrowG, on);
    OnArrowChanged.Raise(on);
}

void ViewCarSemaphore::ChangeArrowEmission(bool on) { SetGlow(arrowMat, on); }

void ViewPeopleSemaphore::ChangeGreen(bool on) {
    TLGraphicsControl::ChangeGreen(on);
    OnPeopleGreenChanged.Raise(on);
}

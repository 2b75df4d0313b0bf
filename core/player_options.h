#pragma once
// The player's sound and accessibility options: city noises, the interface scale, the colour-blind-safe
// palette and captions. Each is kept in the preference store; the interface scale is applied to the device
// (the window draws and hit-tests every canvas by it), the others are read when a scene is built.
#include <array>

#include "platform/base/color.h"
#include "platform/scene/scene.h"

class World;

struct PlayerOptions {
    // The interface scale choices in percent, in the order of the settings' buttons.
    static constexpr std::array<int, 3> kInterfaceScales{85, 100, 125};
    static constexpr int kMinScalePercent = 50, kMaxScalePercent = 200;

    static bool CityNoises();  ///< on unless the player switched them off
    static void SetCityNoises(bool on);
    // The stored percent, kept within kMin..kMaxScalePercent; 100 when never chosen.
    static int InterfaceScalePercent();
    static void SetInterfaceScalePercent(World& world, int percent);
    static bool ColourBlindPalette();
    static void SetColourBlindPalette(bool on);
    static bool Captions();
    static void SetCaptions(bool on);

    // Hands the stored interface scale to the world's device; every scene's settings manager does it.
    static void Apply(World& world);
};

// Colours that carry meaning in the city: the lamps, the siren lights and the map markers.
struct SignalColours {
    Color stop, caution, go;           ///< traffic and walk lamps
    Color sirenRed, sirenBlue;         ///< the two lights of a siren bar
    Color danger, suspect, destination;  ///< map markers: armed criminals and wanted cars, the followed suspect, the route's end
};
// The usual colours, or a set told apart also without red-green vision (stop vermilion, go bluish green,
// the siren vermilion and sky blue, markers on a blue-yellow axis).
const SignalColours& SignalColoursFor(bool colourBlindSafe);
// By the player's stored choice.
const SignalColours& CurrentSignalColours();

class Image;
class SceneObject;

// The settings' accessibility and sound page: one row of option images per setting, the chosen option
// highlighted in the settings' colours.
class AccessibilitySettings : public Component {
public:
    SceneObject* page = nullptr;   ///< the page's panel
    SceneObject* back = nullptr;   ///< the settings panel the page opens from
    std::array<Image*, 2> cityNoisesImages{};  ///< on, off
    std::array<Image*, 3> scaleImages{};       ///< by kInterfaceScales
    std::array<Image*, 2> paletteImages{};     ///< usual, colour-blind-safe
    std::array<Image*, 2> captionsImages{};    ///< off, on
    Color nonSelected_Color{0.3f, 0.3f, 0.35f, 1}, selected_Color{0.16f, 0.35f, 0.75f, 1};

    void Open(bool open);
    void ChooseCityNoises(bool on);
    void ChooseInterfaceScale(int percent);
    void ChoosePalette(bool colourBlindSafe);
    void ChooseCaptions(bool on);
    void UpdateUI();

private:
    void Awake() override;
};

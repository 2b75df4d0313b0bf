/*
 * Keeps the player's options in the preference store and shows them on a settings page. The
 * getters read the store on every call, so there is no cached copy to keep in step. Only the
 * interface scale has to be pushed out, which Apply does by handing it to the device. Each Choose
 * method of the page stores the new value first and then calls UpdateUI, which recolours the rows
 * from the store.
 */
#include "core/player_options.h"

#include "core/save_keys.h"
#include "platform/base/device.h"
#include "platform/base/math.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"

bool PlayerOptions::CityNoises() { return PlayerPrefs::GetInt(SaveKeys::CityNoises, 1) != 0; }
void PlayerOptions::SetCityNoises(bool on) { PlayerPrefs::SetInt(SaveKeys::CityNoises, on ? 1 : 0); }

// The clamp also covers a value already in the store: 500 reads as 200 and 10 as 50.
int PlayerOptions::InterfaceScalePercent() {
    return Mathf::Clamp(PlayerPrefs::GetInt(SaveKeys::InterfaceScale, 100), kMinScalePercent, kMaxScalePercent);
}

void PlayerOptions::SetInterfaceScalePercent(World& world, int percent) {
    PlayerPrefs::SetInt(SaveKeys::InterfaceScale, Mathf::Clamp(percent, kMinScalePercent, kMaxScalePercent));
    // Apply reads the scale back from the store, so the write has to come first.
    Apply(world);
}

bool PlayerOptions::ColourBlindPalette() { return PlayerPrefs::GetInt(SaveKeys::ColourBlindPalette, 0) != 0; }
void PlayerOptions::SetColourBlindPalette(bool on) { PlayerPrefs::SetInt(SaveKeys::ColourBlindPalette, on ? 1 : 0); }

bool PlayerOptions::Captions() { return PlayerPrefs::GetInt(SaveKeys::Captions, 0) != 0; }
void PlayerOptions::SetCaptions(bool on) { PlayerPrefs::SetInt(SaveKeys::Captions, on ? 1 : 0); }

void PlayerOptions::Apply(World& world) {
    world.device().SetInterfaceScale(static_cast<float>(InterfaceScalePercent()) / 100.0f);
}

namespace {
// The values are matched to SignalColours by position, so both tables have to follow its field
// order.
constexpr SignalColours kUsual{
    {1.0f, 0.1f, 0.05f, 1}, {1.0f, 0.75f, 0.1f, 1}, {0.1f, 1.0f, 0.3f, 1},  // lamps
    {1, 0, 0, 1},           {0, 0, 1, 1},                                    // siren
    {0.9f, 0.1f, 0.1f, 1},  {1.0f, 0.45f, 0.05f, 1}, {1.0f, 0.85f, 0.1f, 1},  // markers
};
// The Okabe-Ito colours: stop and go differ in hue for every common colour vision and in brightness too.
constexpr SignalColours kColourBlindSafe{
    {0.84f, 0.37f, 0.0f, 1}, {0.94f, 0.89f, 0.26f, 1}, {0.0f, 0.75f, 0.62f, 1},  // lamps
    {0.84f, 0.37f, 0.0f, 1}, {0.34f, 0.71f, 0.91f, 1},                           // siren
    {0.84f, 0.37f, 0.0f, 1}, {0.34f, 0.71f, 0.91f, 1}, {0.94f, 0.89f, 0.26f, 1},  // markers
};
}  // namespace

// Both tables last for the whole program, so the reference may be kept; one kept from
// CurrentSignalColours does not follow a later change of palette.
const SignalColours& SignalColoursFor(bool colourBlindSafe) { return colourBlindSafe ? kColourBlindSafe : kUsual; }
const SignalColours& CurrentSignalColours() { return SignalColoursFor(PlayerOptions::ColourBlindPalette()); }

// ---------------------------------------------------------------- the settings page

namespace {
// Colours one row of options. A chosen index of -1 matches no image and leaves the row
// unhighlighted; unset images are skipped.
template <size_t N>
void Highlight(const std::array<Image*, N>& images, int chosen, Color on, Color off) {
    for (size_t i = 0; i < N; ++i)
        if (images[i]) images[i]->color = static_cast<int>(i) == chosen ? on : off;
}
}  // namespace

void AccessibilitySettings::Awake() {
    PlayerOptions::Apply(world());
    UpdateUI();
}

void AccessibilitySettings::Open(bool open) {
    if (page) page->SetActive(open);
    if (back) back->SetActive(!open);
    UpdateUI();
}

void AccessibilitySettings::ChooseCityNoises(bool on) {
    PlayerOptions::SetCityNoises(on);
    UpdateUI();
}

void AccessibilitySettings::ChooseInterfaceScale(int percent) {
    PlayerOptions::SetInterfaceScalePercent(world(), percent);
    UpdateUI();
}

void AccessibilitySettings::ChoosePalette(bool colourBlindSafe) {
    PlayerOptions::SetColourBlindPalette(colourBlindSafe);
    UpdateUI();
}

void AccessibilitySettings::ChooseCaptions(bool on) {
    PlayerOptions::SetCaptions(on);
    UpdateUI();
}

void AccessibilitySettings::UpdateUI() {
    // This row lists on before off, so on is index 0; the palette and captions rows run the other
    // way.
    Highlight(cityNoisesImages, PlayerOptions::CityNoises() ? 0 : 1, selected_Color, nonSelected_Color);
    // A stored scale that is not one of the buttons, such as 110, stays at -1 and lights none of
    // them.
    int scale = -1;
    for (size_t i = 0; i < PlayerOptions::kInterfaceScales.size(); ++i)
        if (PlayerOptions::kInterfaceScales[i] == PlayerOptions::InterfaceScalePercent()) scale = static_cast<int>(i);
    Highlight(scaleImages, scale, selected_Color, nonSelected_Color);
    Highlight(paletteImages, PlayerOptions::ColourBlindPalette() ? 1 : 0, selected_Color, nonSelected_Color);
    Highlight(captionsImages, PlayerOptions::Captions() ? 1 : 0, selected_Color, nonSelected_Color);
}

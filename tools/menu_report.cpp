/*
 * Builds the report sections for the inventory wheel, the menu with its officer, and the settings
 * with the accessibility options. The menu and settings builders first write what prefs and the
 * device can tell, then look for their scene objects and return early when one is missing, so the
 * stored half survives without the screen. Choices on the settings pages are read back from the
 * colours of their images, which lets a stored value be compared with what the page highlights.
 * Nothing is changed by reading.
 */
#include "tools/menu_report.h"

#include "core/player_options.h"
#include "core/save_keys.h"
#include "core/settings_manager.h"
#include "platform/base/device.h"
#include "platform/base/value.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"
#include "progression/customize_manager.h"
#include "progression/menu_manager.h"
#include "tools/state_report.h"
#include "ui/inventory_system.h"

namespace {
Value Text_(const Text* t) { return t ? Value(t->text) : Value(); }
// A null object counts as hidden, and so does one whose parent is inactive, so callers can pass
// unassigned references.
bool Shown(const SceneObject* o) { return o && o->activeInHierarchy(); }

// Two flags give four names: isWhite false with isMale true is "black_male".
const char* LookName(const CustomizeManager& c) {
    if (c.isWhite) return c.isMale ? "white_male" : "white_female";
    return c.isMale ? "black_male" : "black_female";
}
}  // namespace

Value DescribeMenu(World& w) {
    Value v = Value::MakeObject();
    // Only the presence of this key is reported, not its value, whereas charSelected and
    // rateUsAnswered are true just for a stored 1.
    v.Set("firstTime", PlayerPrefs::HasKey(SaveKeys::FirstTime));
    v.Set("charSelected", PlayerPrefs::GetInt(SaveKeys::CharSelected) == 1);
    v.Set("storedOfficer", PlayerPrefs::GetString(SaveKeys::PlayerOfficer));
    v.Set("storedOfficerID", PlayerPrefs::GetInt(SaveKeys::PlayerOfficerID));
    v.Set("rateUsAnswered", PlayerPrefs::GetInt(SaveKeys::RateUs) == 1);
    v.Set("storePageOpened", w.device().lastOpenedURL());
    auto* menu = w.FindObjectOfType<MenuManager>(true);
    // From here on the fields need the menu itself; the stored ones above are already in the
    // report.
    if (!menu) return v;
    v.Set("panel", menu->StateName(menu->currentState));
    v.Set("previousPanel", menu->StateName(menu->previousState));
    v.Set("promptShown", Shown(menu->rateUsPanel));
    if (menu->rateUsPanel)
        if (auto* rate = menu->rateUsPanel->GetComponent<RateUsMenu>()) {
            // The number comes from prefs, not from the prompt, but it is reported only when the
            // panel carries a RateUsMenu.
            v.Set("stars", PlayerPrefs::GetInt(SaveKeys::UserRatedUs));
            v.Set("storePage", rate->googlePlayLink);
        }
    v.Set("customizeImage", menu->officerInCustomize ? Value(menu->officerInCustomize->sprite) : Value());
    Value rankPictures = Value::MakeArray();
    // A null image keeps its place as an empty Value, so index i here is index i in
    // officersInRankMenu.
    for (const Image* i : menu->officersInRankMenu) rankPictures.Append(i ? Value(i->sprite) : Value());
    v.Set("rankPictures", std::move(rankPictures));
    auto* c = w.FindObjectOfType<CustomizeManager>(true);
    // Without a CustomizeManager both "officer" and "unlocked" are absent, while the panel fields
    // stay.
    if (!c) return v;
    Value officer = Value::MakeObject();
    officer.Set("look", LookName(*c));
    officer.Set("isMale", c->isMale);
    officer.Set("isWhite", c->isWhite);
    officer.Set("id", c->currentOfficerID);
    // When no officer is current, these keys are left out, but "id" above still tells which one
    // was asked for.
    if (const CustomizeManager::Officer* o = c->CurrentOfficer()) {
        officer.Set("asset", o->assetName);
        officer.Set("price", o->price);
        officer.Set("set", o->setID);
        officer.Set("unlocked", o->unlocked);
        officer.Set("premium", o->forPurchase);
        officer.Set("modelShown", Shown(o->gameObj));
    }
    officer.Set("selectText", Text_(c->selectText));
    officer.Set("backShown", Shown(c->backButton));
    officer.Set("statsShown", Shown(c->officerStatsPanel));
    officer.Set("firstChoiceShown", Shown(c->customSet));
    officer.Set("bonusShown", Shown(c->bonusInfoPanel));
    officer.Set("bonusText", Text_(c->bonusEXPText));
    // currentStats only decides whether the block appears; the values are the texts of the labels,
    // so they show what the player reads.
    if (c->currentStats) {
        Value stats = Value::MakeObject();
        stats.Set("hp", Text_(c->healtTextStats));
        stats.Set("armor", Text_(c->armorTextStats));
        stats.Set("agility", Text_(c->agilityTextStats));
        officer.Set("stats", std::move(stats));
    }
    // Just one refusal is told apart here; any other value of lastRefusal is written as "None".
    officer.Set("lastRefusal", c->lastRefusal == CustomizeRefusal::NotEnoughMoney ? "NotEnoughMoney" : "None");
    v.Set("officer", std::move(officer));
    Value unlocked = Value::MakeArray();
    // One flag per officer in the order CheckOfficerSelection gives them, so a position here is a
    // position in that list, not an officer ID.
    for (const CustomizeManager::Officer& o : c->CheckOfficerSelection()) unlocked.Append(o.unlocked);
    v.Set("unlocked", std::move(unlocked));
    return v;
}

namespace {
// The player's sound and accessibility options as stored, and the page's highlighted choices.
Value DescribeOptions(World& w) {
    Value v = Value::MakeObject();
    v.Set("cityNoises", PlayerOptions::CityNoises());
    v.Set("interfaceScale", PlayerOptions::InterfaceScalePercent());
    v.Set("colourBlindPalette", PlayerOptions::ColourBlindPalette());
    v.Set("captions", PlayerOptions::Captions());
    auto* page = w.FindObjectOfType<AccessibilitySettings>(true);
    // Set before the early return, so a missing page reads as closed and the key is present either
    // way.
    v.Set("pageOpen", page && Shown(page->page));
    if (!page) return v;
    // Finds the highlighted choice as the first image whose colour equals selected_Color. If only
    // images[2] has it the result is 2; with no match it is an empty Value, which stays distinct
    // from choice 0.
    auto chosen = [&](const auto& images) {
        for (size_t i = 0; i < images.size(); ++i)
            if (images[i] && images[i]->color == page->selected_Color) return Value(static_cast<long long>(i));
        return Value();
    };
    Value highlighted = Value::MakeObject();
    highlighted.Set("cityNoises", chosen(page->cityNoisesImages));
    highlighted.Set("interfaceScale", chosen(page->scaleImages));
    highlighted.Set("colourBlindPalette", chosen(page->paletteImages));
    highlighted.Set("captions", chosen(page->captionsImages));
    v.Set("highlighted", std::move(highlighted));
    return v;
}
}  // namespace

Value DescribeSettings(World& w) {
    Value v = Value::MakeObject();
    Value stored = Value::MakeObject();
    // A key that was never stored gives an empty Value, so it cannot be mistaken for a stored 0.
    for (std::string_view key :
         {SaveKeys::QualityLevel, SaveKeys::FrameRate, SaveKeys::ScreenWidth, SaveKeys::ScreenHeight})
        stored.Set(std::string(key), PlayerPrefs::HasKey(key) ? Value(PlayerPrefs::GetInt(key)) : Value());
    v.Set("stored", std::move(stored));
    const Device& d = w.device();
    Value window = Value::MakeObject();
    window.Set("quality", d.qualityLevel());
    window.Set("targetFrameRate", d.targetFrameRate());
    // What the window paces to: the target, or the display's 60 for the platform's own rate.
    window.Set("pacedFrameRate", d.targetFrameRate() > 0 ? d.targetFrameRate() : 60);
    window.Set("renderWidth", d.renderWidth());
    window.Set("renderHeight", d.renderHeight());
    window.Set("neverSleep", d.sleepTimeout() == SleepTimeout::NeverSleep);
    window.Set("interfaceScale", d.interfaceScale());
    v.Set("window", std::move(window));
    // Added before the SettingsManager is looked up, so the options are reported even in a scene
    // without one.
    v.Set("options", DescribeOptions(w));
    auto* s = w.FindObjectOfType<SettingsManager>(true);
    if (!s) return v;
    v.Set("currentQuality", s->currentQuality);
    v.Set("frameRate", s->frameRate);
    v.Set("panelOpen", Shown(s->settingsPanel));
    // The same search as for the accessibility page, but against the SettingsManager's own
    // selected_Color, which may differ from that page's.
    auto selected = [&](const auto& images) {
        for (size_t i = 0; i < images.size(); ++i)
            if (images[i] && images[i]->color == s->selected_Color) return Value(static_cast<long long>(i));
        return Value();
    };
    v.Set("qualityHighlighted", selected(s->qualityImages));
    v.Set("frameRateHighlighted", selected(s->frameRateImages));
    return v;
}

Value DescribeWheel(World& w) {
    Value v = Value::MakeObject();
    auto* wheel = w.FindObjectOfType<InventorySystem>(true);
    if (!wheel) return v;
    v.Set("shown", wheel->gameObject()->activeInHierarchy());
    v.Set("open", wheel->circleOpened);
    v.Set("angle", wheel->steeringWheelAngle);
    v.Set("angleID", wheel->angleID);
    v.Set("currentInstrument", wheel->currentInstrument);
    const int selected = wheel->SelectedSlot();
    // A negative slot means nothing is selected. The sign is tested before the cast, because -1 as
    // size_t would be a huge index.
    v.Set("selected", selected >= 0 ? Value(wheel->instrumentDatas[static_cast<size_t>(selected)].itemName) : Value());
    Value slots = Value::MakeArray();
    for (size_t i = 0; i < wheel->instrumentDatas.size(); ++i) {
        const InventorySystem::InstrumentData& d = wheel->instrumentDatas[i];
        Value slot = Value::MakeObject();
        slot.Set("name", d.itemName);
        slot.Set("angle", d.angle);
        slot.Set("selected", d.isSelected);
        // A slot without a button is reported as unlocked, with an empty label.
        slot.Set("locked", d.inventoryButton && d.inventoryButton->isLocked);
        slot.Set("label", d.inventoryButton ? Text_(d.inventoryButton->label) : Value());
        // itemsList is paired with instrumentDatas by index and may be shorter or hold nulls; such
        // a slot counts as not shown.
        slot.Set("shown",
                 i < wheel->itemsList.size() && wheel->itemsList[i] && Shown(wheel->itemsList[i]->gameObject()));
        slots.Append(std::move(slot));
    }
    v.Set("slots", std::move(slots));
    if (auto* hands = w.FindObjectOfType<OfficerInventory>(true)) {
        v.Set("handItem", hands->currentItem);
        // The size is cast to int so the comparison stays signed. With 3 items, 0 to 2 are in
        // range, while -1 and 3 leave held null and heldShown false.
        const bool inRange = hands->currentItem >= 0 &&
                             hands->currentItem < static_cast<int>(hands->inventoryItems.size());
        const Transform* held = inRange ? hands->inventoryItems[static_cast<size_t>(hands->currentItem)].itemObject
                                        : nullptr;
        // activeSelf looks at the item's own switch only, so an item switched on under a hidden
        // parent still counts as held.
        v.Set("heldShown", held && held->gameObject()->activeSelf());
    }
    return v;
}

// These names are the section names in the report; DescribeOptions has none of its own because it
// is nested in "settings".
void RegisterMenuReportSections() {
    StateReport::AddSection("wheel", DescribeWheel);
    StateReport::AddSection("menu", DescribeMenu);
    StateReport::AddSection("settings", DescribeSettings);
}

/*
 * Builds the on-foot instrument wheel and the held models from one table of eight names, whose
 * index ties everything together: the slot's button, its number key, the item number given to the
 * officer's inventory and the slot number sent on a click. The hand models are registered as
 * templates under two paths, so they can be created by path later. A click on a slot passes first
 * through SelectInstrument by name and then through OfficerUseItem by slot.
 */
#include "content/instrument_wheel.h"

#include <array>
#include <string>

#include "content/widgets.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "ui/inventory_system.h"
#include "ui/ui_manager.h"

namespace {
// The slots in the order of the hand's items.
constexpr std::array<const char*, 8> kInstruments{"Hands", "Gun",        "Handcuffs", "Taser",
                                                  "Radar", "Flashlight", "Radio",     "Smartphone"};
// Runs parallel to kInstruments: index 3, the Taser, answers to Alpha4. Reordering one table
// without the other would put a key on the wrong instrument.
constexpr std::array<Key, 8> kSlotKeys{Key::Alpha1, Key::Alpha2, Key::Alpha3, Key::Alpha4,
                                       Key::Alpha5, Key::Alpha6, Key::Alpha7, Key::Alpha8};

SceneObject* BuildInstruments(World& w, const char* name) {
    SceneObject* set = w.CreateObject(name);
    // Starts at 1 because index 0 is the bare hands, which get no model, so a set has seven
    // children.
    for (size_t i = 1; i < kInstruments.size(); ++i) {
        auto* model = w.CreateObject(kInstruments[i], &set->transform)->AddComponent<Renderer>();
        model->look = LookKind::Plain;
        model->size = {0.06f, 0.06f, 0.18f};
        model->material().color = {0.1f, 0.1f, 0.1f, 1};
    }
    return set;
}
}  // namespace

void RegisterInstrumentTemplates(World& world) {
    world.RegisterTemplate("Instruments/Instruments_Male",
                           [](World& w) { return BuildInstruments(w, "Instruments_Male"); });
    world.RegisterTemplate("Instruments/Instruments_Female",
                           [](World& w) { return BuildInstruments(w, "Instruments_Female"); });
}

void AddOfficerInventory(World& w, SceneObject* officer, bool female) {
    SceneObject* hand = w.CreateObject("Hand", &officer->transform);
    hand->transform.SetLocalPosition({0.3f, 1.0f, 0.2f});
    auto* inventory = officer->AddComponent<OfficerInventory>();
    inventory->handTransform = &hand->transform;
    inventory->officerType = female ? OfficerInventory::OfficerType::WhiteFemale
                                    : OfficerInventory::OfficerType::WhiteMale;
    // The second field is the table index, so it equals the slot number that the wheel's buttons
    // send.
    for (size_t i = 0; i < kInstruments.size(); ++i)
        inventory->inventoryItems.push_back({kInstruments[i], static_cast<int>(i), nullptr});
}

void BuildInstrumentWheel(World& w, UIManager* ui, SceneObject* hud) {
    // Falls back to the HUD object when there is no on-foot panel.
    SceneObject* parent = ui->playerPanel ? ui->playerPanel : hud;
    auto* rect = AddWidget<Widget>(w, parent, "InstrumentWheel", {0, 0.5f}, {InventorySystem::kOpenX, -120},
                                   {180, 180});
    SceneObject* wheelObject = rect->gameObject();
    auto* wheel = wheelObject->AddComponent<InventorySystem>();
    wheel->steeringWheelRect = rect;
    wheel->ringRadius = 70;
    wheel->uiMNG = ui;
    for (size_t i = 0; i < kInstruments.size(); ++i) {
        const std::string name = std::string(kInstruments[i]) + "Slot";
        Button* b = GreyButton(w, wheelObject, name.c_str(), kInstruments[i], {0.5f, 0.5f}, {0, 0}, {64, 52});
        b->shortcut = kSlotKeys[i];
        auto* item = b->gameObject()->AddComponent<InventoryItem>();
        item->button = b;
        item->inventorySystem = wheel;
        item->label = b->GetComponentInChildren<Text>();
        item->label->fontSize = 13;
        auto* lock = AddWidget<Image>(w, b->gameObject(), "Lock", {1, 1}, {-8, -8}, {12, 12});
        lock->color = {0.85f, 0.2f, 0.2f, 1};
        lock->raycastTarget = false;
        item->lockUI = lock->gameObject();
        // Name and slot are captured by value below, because the click comes after this loop's
        // variables are gone.
        const std::string instrument = kInstruments[i];
        const int slot = static_cast<int>(i);
        b->onClick.Add([wheel, instrument, slot] {
            wheel->SelectInstrument(instrument);
            wheel->OfficerUseItem(slot);
        });
        // One entry per button, in table order, so an index into this list and a slot number mean
        // the same instrument.
        wheel->instrumentDatas.push_back({instrument, 0, false, nullptr});
    }
    // From the bottom corner, where a larger interface grows it away from the health bar below.
    Button* toggle = GreyButton(w, parent, "WheelButton", "Wheel (I)", {0, 0}, {100, 100}, {150, 40});
    toggle->shortcut = Key::I;
    toggle->onClick.Add(wheel, &InventorySystem::MoveCircleAnimation);
}

/*
 * Runs a ring of instrument slots turned by a finger, and the hand models that follow the choice.
 * Pointer events only record the touch; Update turns its movement into the wheel angle, and
 * PlaceSlots lays out the icons from that angle. Releasing after a turn snaps to a slot through
 * CheckWheel, which selects it and hands its index to OfficerInventory to swap the model.
 * itemsList, fullSizes_, instrumentDatas and the officer's inventoryItems are matched by index, so
 * their order must agree. circleOpened decides whether the ring turns and shows all slots or just
 * the chosen one.
 */
#include "ui/inventory_system.h"

#include <algorithm>
#include <cmath>

#include "core/save_keys.h"
#include "missions/mission_manager.h"
#include "platform/base/device.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"
#include "traffic/interaction_manager.h"
#include "ui/ui_manager.h"

void InventoryItem::LockItem(bool locked) {
    isLocked = locked;
    if (lockUI) lockUI->SetActive(locked);
    if (unlockUI) unlockUI->SetActive(!locked);
    if (!inventorySystem) inventorySystem = GetComponentInParent<InventorySystem>();
}

void InventorySystem::Awake() {
    if (!uiMNG) uiMNG = world().FindObjectOfType<UIManager>(true);
    if (!interactionMNG) interactionMNG = world().FindObjectOfType<InteractionManager>(true);
    if (steeringWheelRect) steeringWheelRect->anchoredPosition.x = kOpenX;
    if (rightControllersRect) rightControllersRect->anchoredPosition.x = kControlsClosedX;
    itemsList.clear();
    const std::vector<Transform*>& children = transform().children();
    for (size_t i = 0; i < children.size() && i < instrumentDatas.size(); ++i) {
        SceneObject* child = children[i]->gameObject();
        InstrumentData& slot = instrumentDatas[i];
        // A child without a Widget still adds a null here and a zero size below, which keeps the
        // lists in step with instrumentDatas.
        itemsList.push_back(child->GetComponent<Widget>());
        fullSizes_.push_back(itemsList.back() ? itemsList.back()->sizeDelta : Vector2{});
        slot.inventoryButton = child->GetComponent<InventoryItem>();
        if (slot.inventoryButton) {
            if (!slot.inventoryButton->button) slot.inventoryButton->button = child->GetComponent<Button>();
            if (slot.inventoryButton->label) slot.inventoryButton->label->text = slot.itemName;
            slot.inventoryButton->LockItem(PlayerPrefs::GetInt(SaveKeys::UnlockedKey(slot.itemName)) == 0);
        }
        child->SetActive(slot.isSelected);
    }
    for (size_t i = 0; i < instrumentDatas.size() && i < angleArray.size(); ++i)
        instrumentDatas[i].angle = angleArray[i];
    // The pointer on the wheel or on any slot turns it: the slots' events reach the wheel's.
    auto* events = GetComponent<PointerEvents>();
    if (!events) events = gameObject()->AddComponent<PointerEvents>();
    events->onPointerDown.Add(this, &InventorySystem::PointerDown);
    events->onDrag.Add(this, &InventorySystem::Drag);
    events->onPointerUp.Add(this, &InventorySystem::PointerUpAt);
    // The first six slots are open whatever the keys hold; radio and smartphone stay locked.
    for (size_t i = 0; i < instrumentDatas.size(); ++i)
        if (InventoryItem* item = instrumentDatas[i].inventoryButton)
            item->LockItem(static_cast<int>(i) >= kFirstLockedSlot);
}

void InventorySystem::Start() {
    if (!officerInventory) officerInventory = world().FindObjectOfType<OfficerInventory>(true);
    // MoveCircleAnimation only flips this flag, so it needs a known value before the calls below
    // that may flip it.
    circleOpened = true;
    SelectInstrument("Hands");
    // Open, every slot shows (the children were shown only when selected); closed, only the chosen one.
    for (Widget* slot : itemsList)
        if (slot) slot->gameObject()->SetActive(true);
    if (!startsOpen) MoveCircleAnimation();
}

// Gives the unsigned angle, 0 to 180 degrees, between straight up and the line from the wheel's
// centre to the point. Points directly right and directly left both give 90, so Update has to look
// at the side to tell the direction of a turn.
float InventorySystem::AngleFromUp(Vector2 at) const {
    const Vector2 d{at.x - steeringWheelCenter.x, at.y - steeringWheelCenter.y};
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // A touch exactly on the centre has no direction, and the division below would be by zero.
    if (length < 1e-15f) return 0.0f;
    // Screen up is +y in the wheel's space.
    const float cosine = std::clamp(d.y / length, -1.0f, 1.0f);
    return std::acos(cosine) * 180.0f / 3.14159265358979f;
}

void InventorySystem::Update() {
    if (!steeringWheelPressed || !circleOpened) return;
    steeringWheelNewAngle = AngleFromUp(steeringWheelTouchPos) * rotationSensivity;
    const float dx = steeringWheelTouchPos.x - steeringWheelCenter.x,
                dy = steeringWheelTouchPos.y - steeringWheelCenter.y;
    // Close to the centre a tiny movement swings the angle widely, so drags there do not turn the
    // ring. The first frame of a press only sets the baseline, because PointerDown stores the
    // angle without rotationSensivity while this one is scaled by it.
    if (std::sqrt(dx * dx + dy * dy) > steeringWheelCenterDeadZoneRadius && !firstPressOnWheel) {
        const float change = steeringWheelNewAngle - steeringWheelTempAngle;
        // Clockwise movement raises the unsigned angle on the right half and lowers it on the
        // left, hence the opposite signs. At a sensitivity of 1, going from 30 to 40 on the right
        // adds 10, and going from 90 to 80 on the left adds 10 too.
        if (dx > 0) steeringWheelAngle += change;
        else
            steeringWheelAngle -= change;
    }
    firstPressOnWheel = false;
    // Stored inside the dead zone as well, so a finger leaving it does not add the whole movement
    // at once.
    steeringWheelTempAngle = steeringWheelNewAngle;
    PlaceSlots();
}

void InventorySystem::LateUpdate() { PlaceSlots(); }

// A press must not outlive the component, or the ring would go on following the old touch once
// enabled again.
void InventorySystem::OnDisable() { steeringWheelPressed = false; }

void InventorySystem::PointerDown(Vector2 at) {
    // Measured again at each press, because the wheel sits at a different x when open and when
    // closed.
    if (steeringWheelRect)
        steeringWheelCenter =
            steeringWheelRect->ScreenRect(world().device().screenWidth(), world().device().screenHeight()).center();
    steeringWheelPressed = true;
    angleAtPress_ = steeringWheelAngle;
    steeringWheelTouchPos = at;
    steeringWheelTempAngle = AngleFromUp(at);
}

void InventorySystem::Drag(Vector2 at) { steeringWheelTouchPos = at; }

void InventorySystem::PointerUpAt(Vector2) {
    // Only a turn snaps: a plain tap leaves the choice to the slot's own button.
    if (steeringWheelPressed && circleOpened && steeringWheelAngle != angleAtPress_) {
        PointerUp();
        return;
    }
    steeringWheelPressed = false;
    firstPressOnWheel = true;
}

void InventorySystem::PointerUp() {
    steeringWheelPressed = false;
    CheckWheel();
    firstPressOnWheel = true;
}

// Chooses the slot whose angle lies within 22.5 degrees of the wheel's, which suits slots 45
// degrees apart. With slots at 0, 45 and 90, a wheel at 60 lies between 22.5 and 67.5 and snaps to
// 45.
void InventorySystem::CheckWheel() {
    // Brings the angle into one turn: -30 becomes 330 and 370 becomes 10. Adding 360 first is
    // enough for angles down to -360.
    const float w = std::fmod(steeringWheelAngle + 360.0f, 360.0f);
    for (size_t i = 0; i < instrumentDatas.size(); ++i) {
        const float a = instrumentDatas[i].angle;
        if (w == a || (w > a - 22.5f && w < a + 22.5f)) angleID = static_cast<int>(i);
        // Past the last slot's upper edge the ring wraps to the first: with the last slot at 315,
        // a wheel at 350 is above 337.5 and takes slot 0.
        if (!instrumentDatas.empty() && w > instrumentDatas.back().angle + 22.5f) angleID = 0;
    }
    if (angleID < 0 || angleID >= static_cast<int>(instrumentDatas.size())) return;
    Select(static_cast<size_t>(angleID));
    OfficerUseItem(angleID);
}

// The caller must pass a valid index, since the angle below is read without a check. Sizes are
// worked out from fullSizes_, not from the current size, so repeated calls do not shrink an icon
// further.
void InventorySystem::Select(size_t slot) {
    for (size_t i = 0; i < instrumentDatas.size(); ++i) {
        InstrumentData& d = instrumentDatas[i];
        d.isSelected = i == slot;
        if (i < itemsList.size() && itemsList[i]) {
            const float scale = d.isSelected ? 1.0f : kUnselectedScale;
            itemsList[i]->sizeDelta = {fullSizes_[i].x * scale, fullSizes_[i].y * scale};
        }
    }
    // The turn to the slot is immediate; the presenter draws the ring at this angle.
    steeringWheelAngle = instrumentDatas[slot].angle;
    PlaceSlots();
}

void InventorySystem::SelectInstrument(const std::string& name) {
    currentInstrument = name;
    for (size_t i = 0; i < instrumentDatas.size(); ++i) {
        if (instrumentDatas[i].itemName != name) continue;
        // Choosing the slot that is already chosen opens or closes the ring. The test must come
        // before Select, which marks the slot and would make it true every time. An unknown name
        // changes only currentInstrument.
        if (instrumentDatas[i].isSelected) MoveCircleAnimation();
        Select(i);
        return;
    }
}

void InventorySystem::MoveCircleAnimation() {
    circleOpened = !circleOpened;
    // With no slot selected this is -1, and closing then hides them all.
    const int selected = SelectedSlot();
    if (steeringWheelRect) steeringWheelRect->anchoredPosition.x = circleOpened ? kOpenX : kClosedX;
    if (rightControllersRect)
        rightControllersRect->anchoredPosition.x = circleOpened ? kControlsOpenX : kControlsClosedX;
    for (size_t i = 0; i < instrumentDatas.size(); ++i) {
        const InstrumentData& d = instrumentDatas[i];
        const bool isSelected = static_cast<int>(i) == selected;
        if (i < itemsList.size() && itemsList[i]) itemsList[i]->gameObject()->SetActive(circleOpened || isSelected);
        if (!isSelected || !d.inventoryButton) continue;
        if (d.inventoryButton->label) d.inventoryButton->label->text = circleOpened ? d.itemName : "Inventory";
        const bool radar = d.itemName == "Radar";
        // The radar runs only while the ring is closed on it: closing on an unlocked radar turns
        // it on, and opening turns it off so that it does not run while another tool is being
        // picked.
        if (radar && uiMNG) {
            if (!circleOpened && !d.inventoryButton->isLocked) uiMNG->EnableRadar(true);
            else if (circleOpened)
                uiMNG->EnableRadar(false);
        }
    }
    if (circleOpened && interactionMNG && interactionMNG->isTargeting) interactionMNG->FocusTarget();
    PlaceSlots();
}

void InventorySystem::HideWheel() {
    if (circleOpened) MoveCircleAnimation();
}

void InventorySystem::OfficerUseItem(int slot) {
    if (!officerInventory || slot < 0 || slot >= static_cast<int>(instrumentDatas.size())) return;
    const InventoryItem* item = instrumentDatas[static_cast<size_t>(slot)].inventoryButton;
    // A slot without an InventoryItem counts as unlocked.
    officerInventory->UseItem(slot, item && item->isLocked);
}

int InventorySystem::SelectedSlot() const {
    for (size_t i = 0; i < instrumentDatas.size(); ++i)
        if (instrumentDatas[i].isSelected) return static_cast<int>(i);
    return -1;
}

void InventorySystem::PlaceSlots() {
    // The ring turned by the wheel's angle, the chosen slot at the top; the icons stay upright. Closed, the
    // chosen slot sits at the centre.
    for (size_t i = 0; i < itemsList.size() && i < instrumentDatas.size(); ++i) {
        Widget* slot = itemsList[i];
        if (!slot) continue;
        if (!circleOpened) {
            slot->anchoredPosition = {0, 0};
            continue;
        }
        // Slots run anticlockwise, so a finger turning the ring clockwise brings the next slot to the top,
        // the one the snap chooses.
        const float radians = (steeringWheelAngle - instrumentDatas[i].angle) * 3.14159265358979f / 180.0f;
        // At a wheel angle of 45, the slot at 45 gets 0 radians and sits at the top, while the
        // slot at 90 gets -45 degrees and sits up and to the left.
        slot->anchoredPosition = {ringRadius * std::sin(radians), ringRadius * std::cos(radians)};
    }
}

// ---------------------------------------------------------------- the hand models

void OfficerInventory::Awake() {
    const bool female = gameObject()->name.find("female") != std::string::npos;
    const char* path = female ? "Instruments/Instruments_Female" : "Instruments/Instruments_Male";
    Transform* hand = handTransform ? handTransform : &transform();
    if (world().HasTemplate(path))
        if (SceneObject* set = world().Instantiate(path, hand->position(), hand->rotation(), hand))
            instrumentsTransform = &set->transform;
    if (!inventorySystem) inventorySystem = world().FindObjectOfType<InventorySystem>(true);
}

void OfficerInventory::Start() {
    // Entry 0 is left out: no model is looked up for it and no warning is logged.
    for (size_t i = 1; i < inventoryItems.size(); ++i) {
        InventoryItem& item = inventoryItems[i];
        item.itemObject = nullptr;
        if (instrumentsTransform)
            for (Transform* child : instrumentsTransform->children())
                if (child->gameObject()->name == item.itemName) item.itemObject = child;
        if (!item.itemObject) {
            Log::Warning("Instrument : " + item.itemName + " was not found!");
            continue;
        }
        // Models start hidden, and UpdateItem shows the one in use.
        item.itemObject->gameObject()->SetActive(false);
    }
}

void OfficerInventory::UseItem(int item, bool locked) { UpdateItem(item, locked); }

void OfficerInventory::UpdateItem(int item, bool locked) {
    // An index outside the list gives null, so both the old and the new item may be one that has
    // no model.
    auto objectOf = [this](int i) -> Transform* {
        if (i < 0 || i >= static_cast<int>(inventoryItems.size())) return nullptr;
        return inventoryItems[static_cast<size_t>(i)].itemObject;
    };
    // Hidden before the new model is shown, so using the same item again leaves it visible; the
    // other way round it would vanish. A locked item still becomes currentItem but shows nothing
    // in the hand.
    if (Transform* old = objectOf(currentItem)) old->gameObject()->SetActive(false);
    if (Transform* now = objectOf(item); now && !locked) now->gameObject()->SetActive(true);
    currentItem = item;
    if (item == static_cast<int>(Item::Radar) && !locked && MissionManager::instance)
        MissionManager::instance->SelectRadar();
}

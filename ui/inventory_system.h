#pragma once
// The officer's instrument wheel: eight slots at 45 degree steps, turned like a steering wheel and
// snapped to the nearest slot on release, or chosen by name; closed, it keeps only the chosen slot on
// screen ("Inventory") and, for the radar, shows the radar panel. The hand models follow the choice.
#include <array>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/scene/scene.h"

class Button;
class InteractionManager;
class OfficerInventory;
class Text;
class UIManager;
class Widget;

class InventoryItem : public Component {
public:
    bool isLocked = false;
    SceneObject* lockUI = nullptr;
    SceneObject* unlockUI = nullptr;
    Button* button = nullptr;
    class InventorySystem* inventorySystem = nullptr;
    Text* label = nullptr;

    void LockItem(bool locked);
};

class InventorySystem : public Component {
public:
    struct InstrumentData {
        std::string itemName;
        float angle = 0;
        bool isSelected = false;
        InventoryItem* inventoryButton = nullptr;
    };
    static constexpr float kSlotStep = 45.0f;
    static constexpr float kUnselectedScale = 0.7f;
    static constexpr float kOpenX = 100, kClosedX = 200, kControlsOpenX = -150, kControlsClosedX = -50;
    // Slots from this index on are locked whatever the store holds.
    static constexpr int kFirstLockedSlot = 6;

    Widget* rightControllersRect = nullptr;
    bool steeringWheelPressed = false;
    float steeringWheelCenterDeadZoneRadius = 5.0f;  ///< pixels
    float rotationSensivity = 1.0f;
    Widget* steeringWheelRect = nullptr;
    Vector2 steeringWheelTouchPos{}, steeringWheelCenter{};
    float steeringWheelAngle = 0;  ///< degrees
    float steeringWheelNewAngle = 0, steeringWheelTempAngle = 0;
    std::vector<InstrumentData> instrumentDatas;  ///< in the order of the wheel's children
    std::vector<Widget*> itemsList;
    std::array<float, 8> angleArray{0, 45, 90, 135, 180, 225, 270, 315};
    bool firstPressOnWheel = true;
    int angleID = 0;
    std::string currentInstrument;
    bool circleOpened = false;
    bool startsOpen = false;  ///< open on the first frame; closed, it leaves the play screen to the city
    float ringRadius = 120.0f;  ///< pixels from the centre to a slot
    UIManager* uiMNG = nullptr;
    InteractionManager* interactionMNG = nullptr;
    OfficerInventory* officerInventory = nullptr;

    void SelectInstrument(const std::string& name);
    void MoveCircleAnimation();
    void HideWheel();
    void OfficerUseItem(int slot);
    // The snap on release.
    void CheckWheel();
    // The pointer on the wheel, as its pointer events pass it on.
    void PointerDown(Vector2 at);
    void Drag(Vector2 at);
    void PointerUp();
    // The release as the pointer events report it: a press that turned the wheel snaps, a tap leaves the
    // choice to the slot's button.
    void PointerUpAt(Vector2 at);
    // The angle of step 1 of turning for a pointer position: 0 to 180 degrees from the screen's up.
    float AngleFromUp(Vector2 at) const;
    // The selected slot, or -1.
    int SelectedSlot() const;

private:
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;
    void Select(size_t slot);
    void PlaceSlots();
    std::vector<Vector2> fullSizes_;  // each slot's size when selected
    float angleAtPress_ = 0.0f;
};

// The instruments in the officer's hand.
class OfficerInventory : public Component {
public:
    enum class Item : int32_t {
        Hands = 0,
        Gun = 1,
        Handcuffs = 2,
        Taser = 3,
        Radar = 4,
        Flashlight = 5,
        Radio = 6,
        Smartphone = 7
    };
    enum class OfficerType { WhiteMale = 0, BlackMale = 1, WhiteFemale = 2, BlackFemale = 3 };
    struct InventoryItem {
        std::string itemName;
        int itemChoice = 0;
        Transform* itemObject = nullptr;
    };

    OfficerType officerType = OfficerType::WhiteMale;
    Transform* handTransform = nullptr;
    int currentItem = 0;
    std::vector<InventoryItem> inventoryItems;  ///< index = Item; scene data
    Transform* instrumentsTransform = nullptr;
    InventorySystem* inventorySystem = nullptr;

    void UseItem(int item, bool locked);

private:
    void Awake() override;
    void Start() override;
    void UpdateItem(int item, bool locked);
};

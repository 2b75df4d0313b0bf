/*
 * Plays the interaction manager the way a user does: a mouse press at the pixel of a world point
 * selects a target, and a click on an option button applies an action to it. Street builds the
 * camera, car, driver, pedestrian and option panel, and Begin runs the first frame and makes the
 * driver tappable. Button i applies entry i of the option list for the current target, so
 * ButtonFor finds a button through the action's position in that list. Tests set up extra objects
 * and layers before Begin, and synchronise physics again after moving or adding colliders later.
 */
#include "traffic/interaction_manager.h"

#include <gtest/gtest.h>

#include "core/clickable_object.h"
#include "platform/base/device.h"
#include "platform/kits/outline.h"
#include "platform/physics/physics.h"
#include "platform/scene/camera.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"
#include "traffic/citizen_script.h"
#include "traffic/radar_script.h"
#include "traffic/traffic_car.h"

namespace {
using Actions = InteractionManager::Actions;
using Type = InteractionManager::InteractionType;

SceneObject* MakeTarget(World& w, const char* tag, Vector3 at, Vector3 size, ClickableObject::Type type,
                        Transform* parent = nullptr) {
    SceneObject* o = w.CreateObject(tag, parent);
    o->tag = tag;
    o->transform.SetPosition(at);
    o->AddComponent<BoxCollider>()->size = size;
    o->AddComponent<ClickableObject>()->type = type;
    // The outline starts switched off, so one that shows later was switched on by a selection.
    o->AddComponent<Outline>()->SetEnabled(false);
    return o;
}

// A camera looking down +z at a car with its driver's body sitting inside it, and a pedestrian to the right.
SceneObject* MakeBox(World& w, Vector3 at, Vector3 size, int layer) {
    SceneObject* o = w.CreateObject("Box");
    o->layer = layer;
    o->transform.SetPosition(at);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
}

// The camera is at z -10 and height 1. The car reaches from z -2 to 2 and from height 0.3 to 1.7,
// and the seat inside it from z -0.25 to 0.25 and from 0.6 to 1.4. The tap points in the tests
// depend on these numbers.
struct Street {
    TestWorld world;
    InteractionManager* manager = nullptr;
    Camera* camera = nullptr;
    TrafficCar* car = nullptr;
    CitizenScript* driver = nullptr;
    CitizenScript* pedestrian = nullptr;

    Street() {
        World::BuildScope scope(world);
        SceneObject* view = world.CreateObject("MainCamera");
        view->transform.SetPosition({0, 1, -10});
        camera = view->AddComponent<Camera>();
        camera->isMain = true;

        SceneObject* carObject = MakeTarget(world, "Car", {0, 1, 0}, {2, 1.4f, 4}, ClickableObject::Type::Car);
        world.CreateObject("RayC", &carObject->transform);
        auto* body = carObject->AddComponent<Rigidbody>();
        // Gravity and collisions don't move a kinematic body, so the car stays where the fixed tap
        // points expect it.
        body->isKinematic = true;
        car = carObject->AddComponent<TrafficCar>();
        car->moveCar = false;
        SceneObject* seat = MakeTarget(world, "Driver", {0, 1, 0}, {0.5f, 0.8f, 0.5f}, ClickableObject::Type::Driver);
        // The seat lies wholly inside the car's box. As a trigger it can overlap that box without
        // the two pushing each other.
        seat->GetComponent<BoxCollider>()->isTrigger = true;
        driver = seat->AddComponent<CitizenScript>();
        // The seat is an object of its own and not a child of the car, so these two pointers tie
        // driver and car together, and both directions have to be set.
        driver->drivenCar = car;
        car->driverScript = driver;

        SceneObject* walker = MakeTarget(world, "Citizen", {6, 1, 0}, {0.6f, 1.8f, 0.6f},
                                         ClickableObject::Type::Citizen);
        pedestrian = walker->AddComponent<CitizenScript>();
        pedestrian->isCitizen = true;

        SceneObject* core = world.CreateObject("GameCore");
        manager = core->AddComponent<InteractionManager>();
        manager->optionsPanel = world.CreateObject("OptionsPanel");
        // Five buttons cover the longest option list, the pedestrian's; the shorter lists leave
        // the last ones without an entry.
        for (int i = 0; i < 5; ++i) {
            SceneObject* b = world.CreateObject("Option" + std::to_string(i), &manager->optionsPanel->transform);
            auto* button = b->AddComponent<Button>();
            world.CreateObject("Label", &b->transform)->AddComponent<Text>();
            // The index is captured by value, so each button keeps its own number. Which action it
            // stands for depends on the list in use at the time of the click.
            button->onClick.Add([m = manager, i] { m->ApplyAction(i); });
            manager->optionButtons.push_back(button);
        }
        // The order within a list decides which button carries which option, so moving an entry
        // moves its button.
        manager->optionsCar = {{"Pull Over", Actions::PullOver}, {"Return to Traffic", Actions::ReturnCar}};
        manager->optionsDriver = {
            {"Check Info", Actions::CheckInfo}, {"Ticket", Actions::Ticket}, {"Arrest", Actions::Arrest}};
        manager->optionsCitizen = {{"Check Info", Actions::CheckInfo},
                                   {"Ticket", Actions::Ticket},
                                   {"Arrest", Actions::Arrest},
                                   {"Stop", Actions::StopPedestrian},
                                   {"Release", Actions::ReturnPedestrian}};
    }

    void Begin() {
        // The frame comes first because it switches a seated driver's collider off; enabling it
        // earlier would be undone.
        world.Frame();
        // A seated driver takes taps only while pulled over; these stand pulled over from the start.
        driver->GetComponent<BoxCollider>()->SetEnabled(true);
        // Makes the collider changes known to physics before the first tap looks for a hit.
        Physics::SyncTransforms();
    }

    // A mouse press on the pixel where this world point shows, processed by the next frame.
    void Tap(Vector3 at) {
        const Vector2 screen{static_cast<float>(world.device().screenWidth()),
                             static_cast<float>(world.device().screenHeight())};
        // The conversion uses the device's current size, so a test may change the screen before it
        // taps.
        world.input.SetMousePosition(camera->WorldToScreenPoint(at, screen));
        world.input.ClickMouse(0);
        world.Frame();
        world.Frame();
    }
    // The ray rises 0.5 over the 8 m to the car's near face, which it meets at height 1.5. At the
    // seat it is at about 1.6, above the seat's top of 1.4, so the car alone is hit even with the
    // driver's collider on.
    void TapCar() { Tap({0, 1.5f, -2}); }  // the bonnet, in front of the seat
    void TapPedestrian() { Tap(pedestrian->transform().position()); }

    // Returns null when nothing is selected or the current list lacks the action. A button found
    // here may still be hidden or greyed out, which Usable checks.
    Button* ButtonFor(Actions action) {
        const auto* list = manager->CurrentOptions();
        for (size_t i = 0; list && i < list->size(); ++i)
            if ((*list)[i].optionAction == action) return manager->optionButtons[i];
        return nullptr;
    }
    // A hidden button and a greyed one both count as unusable; where the difference matters, a
    // test asks activeSelf itself.
    bool Usable(Actions action) {
        Button* b = ButtonFor(action);
        return b && b->gameObject()->activeSelf() && b->interactable;
    }
    Outline* OutlineOf(Component* c) { return c->GetComponent<Outline>(); }
};

TEST(InteractionManager, TapsRetargetCloseAndReopenThePanel) {
    Street s;
    // The pedestrian stands 6 m aside at 10 m depth, and a wide screen leaves room for that at the
    // side of the picture.
    s.world.device().SetScreenSize(1280, 720);
    s.Begin();
    s.TapCar();
    ASSERT_TRUE(s.manager->optionsShown());
    EXPECT_EQ(s.manager->interactsWith, Type::Car);
    EXPECT_TRUE(s.OutlineOf(s.car)->isShown());
    EXPECT_TRUE(s.Usable(Actions::PullOver));
    EXPECT_FALSE(s.Usable(Actions::ReturnCar));

    s.TapPedestrian();  // another target while the panel shows: retargets it
    EXPECT_TRUE(s.manager->optionsShown());
    EXPECT_EQ(s.manager->interactsWith, Type::Citizen);
    EXPECT_EQ(s.manager->selectedClickable, s.pedestrian->GetComponent<ClickableObject>());
    EXPECT_FALSE(s.OutlineOf(s.car)->isShown());
    EXPECT_TRUE(s.OutlineOf(s.pedestrian)->isShown());
    EXPECT_TRUE(s.Usable(Actions::StopPedestrian));
    // Release is hidden and not just greyed while the pedestrian walks free; Stop is offered
    // instead.
    EXPECT_FALSE(s.ButtonFor(Actions::ReturnPedestrian)->gameObject()->activeSelf());
    // Stop is the fourth entry of the pedestrian's list, hence index 3.
    EXPECT_EQ(s.manager->optionTexts[3]->text, "Stop");

    s.TapPedestrian();  // the same target again closes it
    EXPECT_FALSE(s.manager->optionsShown());
    EXPECT_FALSE(s.OutlineOf(s.pedestrian)->isShown());

    s.TapPedestrian();  // and a third tap opens it again
    EXPECT_TRUE(s.manager->optionsShown());
    EXPECT_TRUE(s.OutlineOf(s.pedestrian)->isShown());
}

TEST(InteractionManager, ATapOnCarAndDriverTogetherSelectsTheDriver) {
    Street s;
    s.Begin();
    // The flag is set without rolling a record, so that the tap below has to do it.
    s.driver->isCriminal = true;
    // At the camera's own height the ray runs level at 1 and crosses both the car's face and the
    // seat.
    s.Tap({0, 1, -2});  // straight through the car onto the seat
    EXPECT_EQ(s.manager->interactsWith, Type::Driver);
    EXPECT_EQ(s.manager->citizenScript, s.driver);
    EXPECT_TRUE(s.manager->optionsShown());
    EXPECT_TRUE(s.OutlineOf(s.driver)->isShown());
    EXPECT_TRUE(s.driver->violationsSet);  // a wanted driver's record is rolled on the first look
}

// The car under the pointer answers though another one stands behind it within reach, and the
// pedestrian in front of a car is the pedestrian's tap.
TEST(InteractionManager, ATapThroughATargetOntoAnotherBehindItSelectsTheNearerOne) {
    Street s;
    // Begin is not used here because it would switch the driver's collider on.
    s.world.Frame();  // the driver sits in the car: its collider stays off
    SceneObject* behind = MakeTarget(s.world, "Car", {0, 1, 8}, {2, 1.4f, 4}, ClickableObject::Type::Car);
    behind->AddComponent<TrafficCar>()->moveCar = false;
    Physics::SyncTransforms();
    // The ray passes the seat at a height of about 1.24, where an enabled driver would be hit. It
    // reaches the second car's near face, at z 6, at height 1.4, so both cars lie on it and
    // distance has to decide.
    s.Tap({0, 1.2f, -2});
    ASSERT_TRUE(s.manager->optionsShown());
    EXPECT_EQ(s.manager->interactsWith, Type::Car);
    EXPECT_EQ(s.manager->clickedCar, s.car);
    EXPECT_TRUE(s.OutlineOf(s.car)->isShown());
    EXPECT_FALSE(s.OutlineOf(behind->GetComponent<TrafficCar>())->isShown());

    SceneObject* walker = s.pedestrian->gameObject();
    walker->transform.SetPosition({0, 1, -4});
    Physics::SyncTransforms();
    // The ray goes on to the car's face at a height of about 1.27, so the car is hit as well,
    // behind the pedestrian.
    s.Tap({0, 1.2f, -4});
    EXPECT_EQ(s.manager->interactsWith, Type::Citizen);
    EXPECT_EQ(s.manager->clickedCitizen, s.pedestrian);
}

TEST(InteractionManager, TwoViolationsTicketableNotArrestableAndTheTicketClearsThem) {
    Street s;
    s.Begin();
    // Marks the record as already rolled, so that selecting this wanted driver keeps the numbers
    // set below.
    s.driver->violationsSet = true;
    s.driver->lawViolations = 2;
    s.driver->tickets = 1;
    s.driver->isCriminal = true;
    s.car->enemyCar = true;
    s.Tap({0, 1, -2});
    ASSERT_EQ(s.manager->interactsWith, Type::Driver);
    EXPECT_TRUE(s.Usable(Actions::Ticket));
    EXPECT_FALSE(s.Usable(Actions::Arrest));
    EXPECT_TRUE(s.Usable(Actions::CheckInfo));

    s.ButtonFor(Actions::Ticket)->Click();
    EXPECT_EQ(s.driver->lawViolations, 0);
    // The two violations are added to the one earlier ticket: 1 + 2 = 3.
    EXPECT_EQ(s.driver->tickets, 3);
    EXPECT_FALSE(s.driver->isCriminal);
    EXPECT_FALSE(s.car->enemyCar);
    EXPECT_FALSE(s.Usable(Actions::Ticket));  // re-analysed even without a map marker on the car
    EXPECT_FALSE(s.Usable(Actions::Arrest));
}

TEST(InteractionManager, ArrestingADriverTakesTheWholeCarAway) {
    Street s;
    s.Begin();
    s.driver->violationsSet = true;
    // Three violations allow an arrest where the two of the test above did not. The driver is not
    // flagged as wanted, so the count is what opens the option.
    s.driver->lawViolations = 3;
    s.Tap({0, 1, -2});
    ASSERT_TRUE(s.Usable(Actions::Arrest));
    s.ButtonFor(Actions::Arrest)->Click();
    EXPECT_FALSE(s.car->gameObject()->activeSelf());
    EXPECT_FALSE(s.manager->optionsShown());
    EXPECT_EQ(s.manager->clickedCar, nullptr);
}

TEST(InteractionManager, PullOverStopsTheCarAndReturnGivesItBack) {
    Street s;
    s.Begin();
    s.TapCar();
    ASSERT_EQ(s.manager->interactsWith, Type::Car);
    // The order closes the panel and drops the selection, so the car has to be tapped again before
    // its next option can be used.
    s.ButtonFor(Actions::PullOver)->Click();
    EXPECT_FALSE(s.manager->optionsShown());
    EXPECT_EQ(s.manager->clickedCar, nullptr);
    EXPECT_FALSE(s.car->hasInteracted);  // no mission running: nothing noted

    // Set directly, so the test need not wait for the car to reach the roadside; the two car
    // options then swap.
    s.car->isPulledOver = true;
    s.TapCar();
    EXPECT_FALSE(s.Usable(Actions::PullOver));
    EXPECT_TRUE(s.Usable(Actions::ReturnCar));
    s.ButtonFor(Actions::ReturnCar)->Click();
    EXPECT_TRUE(s.car->hasInteracted);
    EXPECT_FALSE(s.manager->optionsShown());
    EXPECT_FALSE(s.OutlineOf(s.car)->isShown());
}

TEST(InteractionManager, APressOverTheInterfaceTapsNothing) {
    Street s;
    {
        World::BuildScope scope(s.world);
        SceneObject* hud = s.world.CreateObject("HUD");
        hud->AddComponent<Canvas>();
        auto* cover = s.world.CreateObject("Cover", &hud->transform)->AddComponent<Image>();
        cover->anchorMin = {0, 0};
        // Anchors from corner to corner with a zero sizeDelta stretch the image over the whole
        // canvas, so it lies over the car's pixel too.
        cover->anchorMax = {1, 1};
        cover->sizeDelta = {0, 0};
    }
    s.Begin();
    // The same tap opens the panel in other tests; here the image takes the press.
    s.TapCar();
    EXPECT_FALSE(s.manager->optionsShown());
    EXPECT_EQ(s.manager->interactsWith, Type::Nothing);
}

TEST(InteractionManager, TheRadarAimMeasuresTheCarInTheMiddleOfTheScreen) {
    constexpr int kCarLayer = 9;
    struct Case {
        const char* name;
        // A bit mask, while an object's layer is a plain index: the car on layer 9 is matched by 1
        // << 9.
        std::uint32_t aimLayer;
        float range;   ///< the radar's; the car's near side is 8 m from the camera
        bool blocker;  ///< an untagged box on the aim layer between camera and car
        // The text expected for a speed of 25 is twice that number; a failed measurement shows
        // "0".
        const char* shown;
    };
    for (const Case& c :
         {Case{"measured", 1u << kCarLayer, 60, false, "50"}, Case{"layer not aimed at", 1u << 8, 60, false, "0"},
          Case{"out of range", 1u << kCarLayer, 5, false, "0"},
          Case{"something else in the way", 1u << kCarLayer, 60, true, "0"}}) {
        Street s;
        RadarScript* radar = nullptr;
        {
            World::BuildScope scope(s.world);
            radar = s.manager->gameObject()->AddComponent<RadarScript>();
            radar->numbersText = s.world.CreateObject("Numbers")->AddComponent<Text>();
            radar->maxDistance = c.range;
            // The box's near side is 4.9 m from the camera, ahead of the car's at 8 m, so the aim
            // meets it first.
            if (c.blocker) MakeBox(s.world, {0, 1, -5}, {1, 1, 0.2f}, kCarLayer);
        }
        s.car->gameObject()->layer = kCarLayer;
        s.manager->radarAimLayer = c.aimLayer;
        s.manager->radarScript = radar;  // added after the manager woke
        s.Begin();
        s.car->speed = 25.0f;
        // No tap comes before this: the ray through the middle of the screen, level at height 1,
        // finds the car by itself.
        s.manager->UseRadarMobile();
        EXPECT_EQ(radar->numbersText->text, c.shown) << c.name;
        const bool measured = std::string(c.shown) != "0";
        EXPECT_EQ(s.car->speedTested, measured) << c.name;
        // Out of range, the aim still reaches the car and selects it, and the radar alone refuses.
        // With the wrong layer or the box in the way, no car is selected.
        EXPECT_EQ(s.manager->clickedCar, measured || std::string(c.name) == "out of range" ? s.car : nullptr) << c.name;
    }
}
}  // namespace

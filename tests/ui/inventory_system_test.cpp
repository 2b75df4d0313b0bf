/*
 * Checks how the instrument wheel turns, snaps to a slot, opens and closes. MakeWheel builds eight
 * slots 45 degrees apart, and the tests then either set the angle and call CheckWheel, choose by
 * name, or play pointer events with frames between them. The result is read back through
 * SelectedSlot, the angle and the visibility or position of the slot widgets.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/ui.h"
#include "support/test_world.h"
#include "ui/inventory_system.h"

namespace {
// A wheel of eight slots, each a child with a widget and a slot button, woken and started (open unless
// told to start closed, as the play screen's does).
InventorySystem& MakeWheel(TestWorld& w, bool startsOpen = true) {
    auto& wheel = w.Spawn<InventorySystem>([&](InventorySystem& s) {
        s.startsOpen = startsOpen;
        for (int i = 0; i < 8; ++i) {
            SceneObject* child = w.CreateObject("Slot" + std::to_string(i), &s.transform());
            child->AddComponent<Widget>();
            child->AddComponent<InventoryItem>();
            // Entry i describes child i, so both are made in the same pass. Slot 0 is named Hands
            // and the rest Item1 to Item7, the names the tests pass to SelectInstrument.
            s.instrumentDatas.push_back({i == 0 ? "Hands" : "Item" + std::to_string(i), 0, false, nullptr});
        }
    });
    w.Frame();
    return wheel;
}
}  // namespace

TEST(InstrumentWheel, ReleaseSnapsToTheNearestSlotAndABoundaryKeepsThePrevious) {
    struct Case {
        float angle;
        int previous;
        int expected;
    };
    for (const Case& k :
         {Case{30, 0, 1}, Case{22.5f, 3, 3}, Case{340, 2, 0}, Case{-50, 0, 7}, Case{45, 0, 1}, Case{200, 0, 4}}) {
        TestWorld w;
        InventorySystem& wheel = MakeWheel(w);
        wheel.angleID = k.previous;
        wheel.steeringWheelAngle = k.angle;
        wheel.CheckWheel();
        EXPECT_EQ(wheel.angleID, k.expected) << k.angle;
        EXPECT_EQ(wheel.SelectedSlot(), k.expected) << k.angle;
        EXPECT_EQ(wheel.steeringWheelAngle, 45.0f * static_cast<float>(k.expected)) << "turned onto the slot";
    }
}

TEST(InstrumentWheel, APressWithoutMovementSnapsToTheSlotShownAndADragTurnsTheWheel) {
    TestWorld w;
    InventorySystem& wheel = MakeWheel(w);
    // With the centre at the origin, the pointer positions below are also the directions from the
    // centre.
    wheel.steeringWheelCenter = {0, 0};
    wheel.SelectInstrument("Item2");
    wheel.PointerDown({0, 100});
    w.Frame();
    wheel.PointerUp();
    EXPECT_EQ(wheel.SelectedSlot(), 2);
    // From straight up to the right: a quarter turn clockwise, two slots on.
    wheel.PointerDown({0, 100});
    w.Frame();
    wheel.Drag({100, 0});
    w.Frame();
    wheel.PointerUp();
    EXPECT_EQ(wheel.SelectedSlot(), 4);
}

// Choosing the slot that is already selected toggles the wheel. Closed, it hides the other slots
// and leaves the chosen one visible.
TEST(InstrumentWheel, TappingTheChosenSlotClosesTheWheelAndAgainOpensIt) {
    TestWorld w;
    InventorySystem& wheel = MakeWheel(w);
    ASSERT_TRUE(wheel.circleOpened);
    ASSERT_EQ(wheel.SelectedSlot(), 0);
    wheel.SelectInstrument("Hands");
    EXPECT_FALSE(wheel.circleOpened);
    EXPECT_TRUE(wheel.itemsList[0]->gameObject()->activeSelf());
    EXPECT_FALSE(wheel.itemsList[1]->gameObject()->activeSelf());
    wheel.SelectInstrument("Hands");
    EXPECT_TRUE(wheel.circleOpened);
    EXPECT_TRUE(wheel.itemsList[1]->gameObject()->activeSelf());
}

TEST(InstrumentWheel, ThePlayScreensWheelStartsClosedWithOnlyTheHandsShown) {
    TestWorld w;
    InventorySystem& wheel = MakeWheel(w, false);
    EXPECT_FALSE(wheel.circleOpened);
    EXPECT_EQ(wheel.SelectedSlot(), 0);
    EXPECT_TRUE(wheel.itemsList[0]->gameObject()->activeSelf());
    for (size_t i = 1; i < wheel.itemsList.size(); ++i) EXPECT_FALSE(wheel.itemsList[i]->gameObject()->activeSelf());
    // No frame runs between this call and the checks, so the open flag and the slots have to
    // change within the call itself.
    wheel.MoveCircleAnimation();
    EXPECT_TRUE(wheel.circleOpened);
    EXPECT_TRUE(wheel.itemsList[7]->gameObject()->activeSelf());
}

TEST(InstrumentWheel, TheSlotTheSnapChoosesIsTheOneDrawnAtTheTop) {
    // The angles are exact slot positions and give slots 0, 2, 3 and 6, so the snap itself moves
    // nothing and the test is about where the slots are drawn.
    for (float angle : {0.0f, 90.0f, 135.0f, 270.0f}) {
        TestWorld w;
        InventorySystem& wheel = MakeWheel(w);
        wheel.steeringWheelAngle = angle;
        wheel.CheckWheel();
        w.Frame();
        const int chosen = wheel.SelectedSlot();
        // The slot is used as an index below; a negative value cast to size_t would become a huge
        // one.
        ASSERT_GE(chosen, 0);
        const Vector2 at = wheel.itemsList[static_cast<size_t>(chosen)]->anchoredPosition;
        EXPECT_NEAR(at.x, 0.0f, 1e-3f) << angle;
        EXPECT_NEAR(at.y, wheel.ringRadius, 1e-3f) << angle;
    }
}

TEST(InstrumentWheel, ATapThroughThePointerEventsLeavesTheChoiceAloneAndATurnSnaps) {
    TestWorld w;
    InventorySystem& wheel = MakeWheel(w);
    wheel.SelectInstrument("Item3");
    // A tap: down and up without the wheel turning.
    wheel.PointerDown({0, 100});
    w.Frame();
    wheel.PointerUpAt({0, 100});
    EXPECT_EQ(wheel.SelectedSlot(), 3);
    EXPECT_FALSE(wheel.steeringWheelPressed);
    // A turn from up to the left: a quarter turn back, two slots earlier.
    wheel.PointerDown({0, 100});
    w.Frame();
    wheel.Drag({-100, 0});
    w.Frame();
    wheel.PointerUpAt({-100, 0});
    // The drag goes from straight up to the left, -90 degrees or two slots, so slot 3 becomes slot
    // 1.
    EXPECT_EQ(wheel.SelectedSlot(), 1);
    EXPECT_FALSE(wheel.steeringWheelPressed);
}

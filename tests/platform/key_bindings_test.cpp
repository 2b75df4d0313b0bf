/*
 * Tests how keys and pad buttons are tied to game actions, how a change is accepted or refused,
 * and how changed keys are stored and read back. RebindKey changes a binding table that outlives a
 * single test, so the fixture restores the defaults around each one. The tests then look at the
 * result from three sides: the table itself, the input of a TestWorld stepped frame by frame, and
 * an in-memory PreferenceStore. For stored keys the order is rebind, save, restore the defaults,
 * load, so that a key found afterwards can only have come from the store.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/base/log.h"
#include "platform/kits/key_bindings.h"
#include "platform/storage/preference_store.h"
#include "support/test_world.h"

namespace {
// The table is the game's one; every test leaves it at the defaults.
struct Bindings : ::testing::Test {
    // Restoring on both sides means a test neither starts from bindings changed outside this
    // fixture nor hands its own on.
    void SetUp() override { RestoreDefaultBindings(); }
    void TearDown() override { RestoreDefaultBindings(); }
};

// Slot 0 is the one RebindKey replaces; a second key sits in keys[1] and is checked separately.
Key FirstKey(GameAction a) { return BindingOf(a).keys[0]; }
}  // namespace

TEST_F(Bindings, AKeyIsRefusedOnlyWhereBothActionsAreRead) {
    struct Case {
        const char* name;
        GameAction action;
        Key key;
        bool accepted;
        std::string message;
    };
    // A key is refused only if its present action and the new one are read in the same place.
    // Space belongs to Brake, so Horn in the same car may not take it, while Run, read on foot,
    // may. The expected messages are compared whole, so changed wording fails here too.
    const Case cases[] = {
        {"another action's second key", GameAction::Siren, Key::F, false,
         "F is already used for Enter / leave vehicle"},
        {"the brake's key, in the same car", GameAction::Horn, Key::Space, false, "Space is already used for Brake"},
        {"the brake's key, but on foot", GameAction::Run, Key::Space, true, "Run: Space"},
        {"the gun's key, but in the helicopter", GameAction::StrafeLeft, Key::G, true, "Helicopter slide left: G"},
        {"the gun's key, on foot", GameAction::Run, Key::G, false, "G is already used for Shoot (on foot)"},
        {"a movement key, read everywhere", GameAction::Ascend, Key::W, false,
         "W is already used for Forward / throttle"},
        {"Enter presses the screen's button", GameAction::Siren, Key::Return, false,
         "Return is kept for the interface"},
        {"a wheel slot", GameAction::Horn, Key::Alpha3, false, "3 is kept for the interface"},
        {"a free key", GameAction::Siren, Key::P, true, "Siren: P"},
        {"its own key again", GameAction::Siren, Key::L, true, "Siren: L"},
    };
    for (const Case& c : cases) {
        // Accepted rows change the table. Without this reset the last row would not test an
        // action's own key, because the row before it has just moved Siren to P.
        RestoreDefaultBindings();
        // Has to be read before the rebind: a refused key must leave this one in place.
        const Key before = FirstKey(c.action);
        const RebindResult r = RebindKey(c.action, c.key);
        EXPECT_EQ(r.accepted, c.accepted) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
        EXPECT_EQ(FirstKey(c.action), c.accepted ? c.key : before) << c.name;
    }
}

TEST_F(Bindings, AMovedKeyWorksTheActionAndTheOldOneNoLonger) {
    TestWorld world;
    ASSERT_TRUE(RebindKey(GameAction::Siren, Key::P).accepted);
    // L is Siren's default key and is tried first, so a rebind that merely added P beside it would
    // fail here.
    world.input.PressKey(Key::L);
    world.Frame();
    EXPECT_FALSE(ActionDown(world.input, GameAction::Siren));
    world.input.PressKey(Key::P);
    world.Frame();
    EXPECT_TRUE(ActionDown(world.input, GameAction::Siren));
    // The second keys stay; one that becomes the first is not listed twice.
    ASSERT_TRUE(RebindKey(GameAction::MoveForward, Key::UpArrow).accepted);
    EXPECT_EQ(BindingOf(GameAction::MoveForward).keys[1], Key::None);
    // UpArrow replaced W in the first slot and W did not slip into the second, so no action holds
    // it and Siren may have it.
    EXPECT_TRUE(CheckRebind(GameAction::Siren, Key::W).accepted);  // W is free again
}

// The swap ends with Siren on H and Horn on L, the reverse of the defaults. Loading must not judge
// each stored key against a table still at its defaults, or Siren's H would be refused because
// Horn has it.
TEST_F(Bindings, StoredKeysComeBackInANewRunAndASwapReadsBackInAnyOrder) {
    auto store = PreferenceStore::OpenInMemory();
    // Horn and siren swapped the only way the page allows: through a free key.
    for (auto [action, key] : {std::pair{GameAction::Siren, Key::P},
                               {GameAction::Horn, Key::L},
                               {GameAction::Siren, Key::H},
                               {GameAction::EnterExit, Key::K}}) {
        ASSERT_TRUE(RebindKey(action, key).accepted);
        // Saves only the action just moved. Siren is saved twice, first as P, and the later H
        // replaces it.
        SaveKeyBinding(*store, action);
    }
    EXPECT_EQ(store->GetString(BindingPreferenceKey(GameAction::Siren)), "H");
    RestoreDefaultBindings();
    LoadKeyBindings(*store);
    EXPECT_EQ(FirstKey(GameAction::Siren), Key::H);
    EXPECT_EQ(FirstKey(GameAction::Horn), Key::L);
    EXPECT_EQ(FirstKey(GameAction::EnterExit), Key::K);
    // Only the first key was moved; F stays in the second slot after storing and loading.
    EXPECT_EQ(BindingOf(GameAction::EnterExit).keys[1], Key::F);
    EXPECT_EQ(FirstKey(GameAction::Brake), Key::Space);

    // Back to the default: nothing stored for it.
    ASSERT_TRUE(RebindKey(GameAction::EnterExit, Key::E).accepted);
    SaveKeyBinding(*store, GameAction::EnterExit);
    // A key equal to the default removes the entry instead of writing "E".
    EXPECT_FALSE(store->HasKey(BindingPreferenceKey(GameAction::EnterExit)));
    ResetKeyBindings(*store);
    EXPECT_FALSE(store->HasKey(BindingPreferenceKey(GameAction::Siren)));
    // Loads from the emptied store to show that no old key returns: Siren is on L, not on the H
    // stored before.
    LoadKeyBindings(*store);
    EXPECT_EQ(FirstKey(GameAction::Siren), Key::L);
}

TEST_F(Bindings, AHandEditedStoreCannotLeaveAClashOrAnUnknownKey) {
    auto store = PreferenceStore::OpenInMemory();
    store->SetString(BindingPreferenceKey(GameAction::Horn), "E");          // the enter key, in the same car
    store->SetString(BindingPreferenceKey(GameAction::Siren), "Nonsense");  // no such key
    store->SetString(BindingPreferenceKey(GameAction::Map), "Return");      // the interface's
    store->SetString(BindingPreferenceKey(GameAction::Brake), "J");         // fine
    // The count runs on across tests, so only the difference means anything.
    const int warnings = Log::WarningCount();
    LoadKeyBindings(*store);
    // One warning each for Horn, Siren and Map; the valid J for Brake adds none. A bad entry falls
    // back to its own default and does not stop the others from loading.
    EXPECT_EQ(Log::WarningCount() - warnings, 3);
    EXPECT_EQ(FirstKey(GameAction::Horn), Key::H);
    EXPECT_EQ(FirstKey(GameAction::Siren), Key::L);
    EXPECT_EQ(FirstKey(GameAction::Map), Key::M);
    EXPECT_EQ(FirstKey(GameAction::Brake), Key::J);
    EXPECT_EQ(FirstKey(GameAction::EnterExit), Key::E);
}

TEST_F(Bindings, EveryPadButtonWorksOneActionWhereverItIsRead) {
    // No two actions read in the same place share a button, and none takes the button that taps.
    for (const KeyBinding& a : KeyBindings())
        for (PadButton p : a.pads) {
            // Empty slots hold kNoPad. Comparing them would report a clash between two actions
            // that merely have a slot free.
            if (p == kNoPad) continue;
            if (a.action != GameAction::Ascend) {
                EXPECT_NE(p, kPadTap) << a.id;  // only the helicopter's climb shares it
            }
            for (const KeyBinding& b : KeyBindings()) {
                // The contexts are bit flags, so a zero AND means the two actions are not read in
                // the same place and may share a button.
                if (b.action == a.action || (a.contexts & b.contexts) == 0) continue;
                for (PadButton q : b.pads) {
                    EXPECT_NE(p, q) << a.id << " and " << b.id;
                }
            }
        }
    // And a pad press reaches the action, moved keys or not.
    TestWorld world;
    // Siren is off its default key here, so the Y row shows that moving a key leaves the pad
    // button working.
    ASSERT_TRUE(RebindKey(GameAction::Siren, Key::P).accepted);
    struct Case {
        PadButton button;
        GameAction action;
    };
    for (const Case c : {Case{PadButton::Y, GameAction::Siren},
                         {PadButton::A, GameAction::EnterExit},
                         {PadButton::B, GameAction::Brake},
                         {PadButton::Start, GameAction::Pause},
                         {PadButton::StickUp, GameAction::MoveForward},
                         {PadButton::DpadLeft, GameAction::MoveLeft},
                         {PadButton::LeftShoulder, GameAction::Descend},
                         {PadButton::Back, GameAction::Map}}) {
        world.input.SetPadButton(c.button, true);
        world.input.SetPadButton(c.button, false);  // let go before a frame saw it: still one press
        world.Frame();
        EXPECT_TRUE(ActionDown(world.input, c.action)) << PadButtonName(c.button);
        // The release came before the first frame, yet ActionUp is expected one frame after
        // ActionDown, so a very short tap still gives both.
        world.Frame();
        EXPECT_TRUE(ActionUp(world.input, c.action)) << PadButtonName(c.button);
    }
    EXPECT_TRUE(world.input.padUsedLast());
    world.input.SetKey(Key::W, true);
    // A single key press hands over at once, with no frame in between.
    EXPECT_FALSE(world.input.padUsedLast());
}

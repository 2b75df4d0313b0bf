/*
 * Exercises moving between scenes and the three kinds of event the core code uses. Scene loads go
 * from SceneManagement through the LoadingScreen, take several frames and run on real time, so the
 * tests let frames pass before they look at the active scene. The event tests check who hears a
 * call: live fades, listeners of the latest GameEvents, and a SimpleEvent callback registered
 * twice. The fade event and the GameEvents instance are static, so objects have to take themselves
 * out when they are destroyed.
 */
#include <gtest/gtest.h>

#include "core/fade_manager.h"
#include "core/game_events.h"
#include "core/scene_management.h"
#include "core/simple_event.h"
#include "platform/kits/loading_screen.h"
#include "platform/scene/animator.h"
#include "support/test_world.h"

namespace {
void RegisterScenes(World& w) {
    // Every registered scene brings its own loading screen and SceneManagement, so a test has to
    // look them up after the scene is loaded. The lambda captures nothing and can be copied into
    // all three registrations.
    auto withDoor = [](World& world) {
        SceneObject* core = world.CreateObject("core");
        core->AddComponent<LoadingScreen>();
        core->AddComponent<SceneManagement>();
    };
    w.RegisterScene("GameScene", 3, withDoor);
    w.RegisterScene("Menu", 1, withDoor);
    w.RegisterScene("garage", 2, withDoor);
}
}  // namespace

TEST(SceneManagement, LoadsTheThreeScenesByExactNameThroughTheLoadingScreen) {
    struct Case {
        const char* from;
        const char* ask;
        const char* lands;
    };
    // The last three cases ask for names that match no scene exactly: a different capital, an
    // empty name and an unknown one. Each must leave the player in the menu. Loading the garage
    // from the garage must end there as well.
    for (Case c :
         {Case{"GameScene", "garage", "garage"}, Case{"Menu", "garage", "garage"}, Case{"garage", "garage", "garage"},
          Case{"garage", "GameScene", "GameScene"}, Case{"GameScene", "Menu", "Menu"}, Case{"Menu", "Garage", "Menu"},
          Case{"Menu", "", "Menu"}, Case{"Menu", "FirstScene", "Menu"}}) {
        TestWorld world;
        RegisterScenes(world);
        world.LoadScene(c.from);
        auto* door = world.FindObjectOfType<SceneManagement>();
        // Nothing here sets screenManager; the component has to find the loading screen by itself
        // before it is asked to load.
        ASSERT_NE(door->screenManager, nullptr);
        door->LoadScene(c.ask);
        // The load is spread over frames, so the name is compared after a second instead of right
        // after the call.
        world.RunSeconds(1.0);
        EXPECT_EQ(world.activeSceneName(), c.lands) << c.from << " -> '" << c.ask << "'";
    }
}

TEST(SceneManagement, LogsOnTheWayToTheMenu) {
    TestWorld world;
    RegisterScenes(world);
    world.LoadScene("garage");
    world.FindObjectOfType<SceneManagement>()->GoMenu();
    EXPECT_TRUE(world.log.Contains("GO TO MENU", LogLevel::Info));
}

TEST(LoadingScreen, ReportsProgressOverSeveralFramesOnRealTime) {
    TestWorld world;
    RegisterScenes(world);
    world.LoadScene("Menu");
    auto* screen = world.FindObjectOfType<LoadingScreen>();
    screen->LoadScene("garage");
    world.time.timeScale = 0.0f;  // loading goes on under the pause screen
    // Ten frames are enough to start the load and too few to finish it, hence a progress strictly
    // between 0 and 1.
    world.RunFrames(10);
    EXPECT_TRUE(screen->isLoading());
    EXPECT_GT(screen->progress(), 0.0f);
    EXPECT_LT(screen->progress(), 1.0f);
    // Game time is still stopped here, so the load can finish only by counting real seconds.
    world.RunSeconds(0.5);
    EXPECT_EQ(world.activeSceneName(), "garage");
}

TEST(FadeManager, RaisingFadeTriggersEveryLiveFade) {
    FadeManager::Fade.Raise();  // nobody alive: nothing happens
    TestWorld world;
    auto makeFade = [&] {
        SceneObject* o = world.CreateObject("fade");
        auto* animator = o->AddComponent<Animator>();
        o->AddComponent<FadeManager>();
        return animator;
    };
    Animator* a = makeFade();
    Animator* b = makeFade();
    FadeManager::Fade.Raise();
    EXPECT_EQ(a->TriggerCount("DoFade"), 1);
    EXPECT_EQ(b->TriggerCount("DoFade"), 1);
    // The destroyed fade must leave the static event, or the next raise would reach a dead object.
    // The size of 1 confirms that it did, beyond the trigger count of the survivor.
    world.Destroy(b->gameObject());
    world.Frame();
    FadeManager::Fade.Raise();
    EXPECT_EQ(a->TriggerCount("DoFade"), 2);
    EXPECT_EQ(FadeManager::Fade.size(), 1u);
}

TEST(GameEvents, TheLatestHubIsTheInstanceAndRaisesRunListenersInOrder) {
    TestWorld world;
    auto& first = world.Spawn<GameEvents>();
    auto& second = world.Spawn<GameEvents>();
    EXPECT_EQ(GameEvents::instance, &second);
    Journal j;
    second.onCriminalKilled.Add([&] { j.Add("a"); });
    second.onCriminalKilled.Add([&] { j.Add("b"); });
    second.HostageKilled();  // no listener: nothing happens
    second.CriminalKilled();
    EXPECT_EQ(j.Joined(), "a b");
    world.Destroy(second.gameObject());
    world.Frame();
    // The first hub is still alive, but the instance does not fall back to it: once the latest hub
    // is destroyed there is none, and callers must expect null.
    EXPECT_EQ(GameEvents::instance, nullptr);
    (void)first;
}

TEST(SimpleEvent, ACallbackRegisteredTwiceRunsOncePerInvoke) {
    struct Listener {
        int heard = 0;
        void Hear() { ++heard; }
    };
    SimpleEvent e;
    Listener l;
    e.Subscribe(&l, &Listener::Hear);
    e.Subscribe(&l, &Listener::Hear);
    // The object and method together identify a callback, so the second Subscribe adds nothing.
    // For the same reason one Unsubscribe is enough and the second finds nothing to remove.
    EXPECT_EQ(e.actionCount(), 1);
    e.Invoke();
    EXPECT_EQ(l.heard, 1);
    e.Unsubscribe(&l, &Listener::Hear);
    e.Unsubscribe(&l, &Listener::Hear);
    EXPECT_EQ(e.actionCount(), 0);
    e.Invoke();
    EXPECT_EQ(l.heard, 1);
}

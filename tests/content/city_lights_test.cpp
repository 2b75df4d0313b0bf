/*
 * Builds the traffic lights of generated cities into a test world and checks them against the
 * layout they were built from. The tests generate a CityLayout from a seed, pass it to
 * BuildCityLights, and then either inspect the new objects at once or step frames and watch lamps
 * and stop volumes change together. Junction i of the layout corresponds to the object named
 * "Lights" plus i, and each StopVolumes sits on a direct child of such an object, so tests reach
 * the controller through the parent. The last test reads the same junctions back through the state
 * report.
 */
#include "content/city_lights.h"

#include <gtest/gtest.h>

#include <string>

#include "city/crosswalk.h"
#include "city/traffic_light_controller.h"
#include "city/traffic_light_view.h"
#include "content/officer_and_core.h"
#include "platform/physics/physics.h"
#include "support/test_world.h"
#include "tools/state_report.h"
#include "tools/tools.h"

namespace {
// The negative checks keep the kinds apart: an object on which both StandardSemaphoreSystem and
// TogetherArrowSemaphoreSystem are found passes as TogetherArrow but fails as Standard, and one
// with OneWay and Standard fails as OneWay.
bool HasController(const SceneObject& o, SignalKind kind) {
    switch (kind) {
        case SignalKind::OneWay:
            return o.GetComponent<OneWaySemaphoreSystem>() && !o.GetComponent<StandardSemaphoreSystem>();
        case SignalKind::Standard:
            return o.GetComponent<StandardSemaphoreSystem>() && !o.GetComponent<TogetherArrowSemaphoreSystem>();
        case SignalKind::TogetherArrow: return o.GetComponent<TogetherArrowSemaphoreSystem>() != nullptr;
        case SignalKind::TJunction: return o.GetComponent<TSemaphoreSystem>() != nullptr;
        case SignalKind::None: return false;
    }
    // Reached only by a value outside the listed kinds, since every case above returns.
    return false;
}
}  // namespace

TEST(CityLights, EverySignalledJunctionHasItsControllerAndStopVolumes) {
    for (std::uint32_t seed : {1u, 7u, 42u}) {
        SCOPED_TRACE(seed);
        TestWorld world;
        const CityLayout city = GenerateCity(seed);
        SceneObject* root = BuildCityLights(world, nullptr, city);
        int signalled = 0;
        for (size_t i = 0; i < city.junctions.size(); ++i) {
            const Junction& j = city.junctions[i];
            // The number is the index in city.junctions, not a running count of signalled
            // junctions, so the names have gaps where a junction has no signal.
            Transform* t = root->transform.Find("Lights" + std::to_string(i));
            if (j.signal == SignalKind::None) {
                EXPECT_EQ(t, nullptr);
                continue;
            }
            ++signalled;
            // Fatal, because the lines below dereference t; a failure here also ends the test for
            // the remaining seeds.
            ASSERT_NE(t, nullptr) << "junction " << i;
            EXPECT_TRUE(HasController(*t->gameObject(), j.signal)) << "junction " << i;

            std::vector<ViewCarSemaphore*> heads;
            t->gameObject()->GetComponentsInChildren(heads);
            EXPECT_EQ(heads.size(), j.approaches.size());
            // Checked before any frame has run, so this is the state the builder itself leaves:
            // red lit and the three other materials already assigned.
            for (ViewCarSemaphore* h : heads) EXPECT_TRUE(h->isRedLit() && h->greenMat && h->yellowMat && h->arrowMat);

            std::vector<BoxCollider*> stops;
            t->gameObject()->GetComponentsInChildren(stops);
            // The intersection box and the crosswalk sides' volumes are triggers of their own.
            std::erase_if(stops, [&](BoxCollider* b) {
                return b->gameObject() == t->gameObject() || b->GetComponent<SemaphoreMovementSide>();
            });
            // Counted over all approaches of the junction, for comparison with the number of stop
            // volumes found on it.
            size_t waitingLanes = 0;
            for (const JunctionApproach& a : j.approaches) {
                waitingLanes += a.waitingLanes.size();
                for (int lane : a.waitingLanes) {
                    // A volume sits just before the lane's end, across it.
                    const Vector3 end = city.lanes[static_cast<size_t>(lane)].points.back();
                    // The height difference is dropped before measuring, so only the distance on
                    // the ground counts: an offset of (1, 3, 1) becomes (1, 0, 1), about 1.41
                    // long, and is within the limit of 2.
                    bool found = false;
                    for (BoxCollider* s : stops) {
                        Vector3 d = s->transform().position() - end;
                        d.y = 0;
                        if (d.magnitude() < 2.0f) found = true;
                    }
                    EXPECT_TRUE(found) << "junction " << i << " lane " << lane;
                }
            }
            // The search above proves that each waiting lane has a volume near its end; the equal
            // count also rules out surplus volumes, which that search would not notice.
            ASSERT_EQ(stops.size(), waitingLanes);
            for (BoxCollider* s : stops) {
                EXPECT_TRUE(s->isTrigger);
                EXPECT_TRUE(s->CompareTag("Stop"));
                EXPECT_EQ(s->gameObject()->layer, CityLayers::Stop);
                EXPECT_TRUE(s->enabled()) << "every way waits while its lights start red";
            }
        }
        // Counts over the whole world rather than under the "Lights" objects, so a controller
        // created anywhere else would make the totals differ. An object on which both types are
        // found still adds one.
        int controllers = 0;
        for (SceneObject* o : world.objects())
            controllers += o->GetComponent<SemaphoreSystem>() || o->GetComponent<TSemaphoreSystem>() ? 1 : 0;
        EXPECT_EQ(controllers, signalled);
        // Without a signalled junction the checks in the loop would all be skipped and the test
        // would pass on nothing.
        EXPECT_GT(signalled, 0);
    }
}

TEST(CityLights, StopVolumesAreEnabledExactlyWhileTheirWayWaits) {
    TestWorld world;
    const CityLayout city = GenerateCity(3);
    BuildCityLights(world, nullptr, city);
    std::vector<StopVolumes*> ways;
    world.FindObjectsOfType(ways);
    ASSERT_FALSE(ways.empty());
    int goFrames = 0, waitFrames = 0;
    // Runs 5400 frames, and the two counters at the end prove that both states were met on the
    // way.
    for (int frame = 0; frame < 60 * 90; ++frame) {
        world.Frame();
        for (StopVolumes* w : ways) {
            ASSERT_FALSE(w->volumes.empty());
            const ViewCarSemaphore& head = *w->signal;
            // Frames of a flicker flash show no lamp of the way's green; they are left out. A way whose
            // moves all turn goes on its arrow, the red lit beside it.
            const bool green = head.isGreenLit() || (w->goesOnArrow && head.isArrowLit());
            // Yellow counts as waiting, alone or with red, but a go signal overrides it. With red
            // and arrow lit on a way that goes on its arrow, green is true and holds is false;
            // with no lamp lit both are false and the frame is skipped.
            const bool holds = (head.isRedLit() || head.isYellowLit()) && !green;
            if (!green && !holds) continue;
            // The stem's arrow flickers beside its red before it goes out: those flashes are left out too.
            const auto* tee = w->gameObject()->transform.parent()->gameObject()->GetComponent<TSemaphoreSystem>();
            // The whole flicker phase is skipped, including the frames in which the arrow is lit.
            // The pointer is null at junctions that are not T junctions, so it is tested before
            // use.
            if (w->goesOnArrow && tee && tee->semState == 2 && tee->phase() == "Flick") continue;
            EXPECT_NE(green, holds) << w->gameObject()->transform.parent()->gameObject()->name;
            // An equality, so it catches both a volume left on while cars may go and one switched
            // off while they must wait.
            for (BoxCollider* v : w->volumes) ASSERT_EQ(v->enabled(), holds) << frame;
            EXPECT_EQ(w->waiting(), holds);
            (holds ? waitFrames : goFrames)++;
        }
    }
    EXPECT_GT(goFrames, 0);
    EXPECT_GT(waitFrames, 0);
}

// A way held through a whole cycle never drains: its queue reaches back into the junctions behind it.
TEST(CityLights, EveryWayOfEverySignalledJunctionGetsToGo) {
    for (std::uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        TestWorld world;
        const CityLayout city = GenerateCity(seed);
        BuildCityLights(world, nullptr, city);
        std::vector<StopVolumes*> ways;
        world.FindObjectsOfType(ways);
        // Runs parallel to ways: entry i becomes true the first time way i is seen not waiting and
        // is never reset, so one green in 7200 frames is enough.
        std::vector<bool> went(ways.size(), false);
        for (int frame = 0; frame < 60 * 120; ++frame) {
            world.Frame();
            for (size_t i = 0; i < ways.size(); ++i)
                if (!ways[i]->waiting()) went[i] = true;
        }
        int stems = 0;
        for (size_t i = 0; i < ways.size(); ++i) {
            const SceneObject* junction = ways[i]->gameObject()->transform.parent()->gameObject();
            EXPECT_TRUE(went[i]) << junction->name << " way " << ways[i]->way;
            // Way 1 of a T junction is its stem. Counting these makes sure that the stem, which
            // can go on an arrow beside its red, was among the ways tested.
            if (junction->GetComponent<TSemaphoreSystem>() && ways[i]->way == 1) ++stems;
        }
        EXPECT_GT(stems, 0) << "the city has a signalled T junction";
    }
}

TEST(CityLights, ReportListsEachControllerWithKindPhaseAndLampsLit) {
    TestWorld world;
    const CityLayout city = GenerateCity(1);
    BuildCityLights(world, nullptr, city);
    RegisterTools();
    world.AdvanceGameSeconds(0.5);
    const Value report = StateReport::Build(world);
    const Value& lights = report["lights"];
    ASSERT_TRUE(lights.isArray());
    int signalled = 0;
    for (const Junction& j : city.junctions) signalled += j.signal != SignalKind::None ? 1 : 0;
    ASSERT_EQ(static_cast<int>(lights.size()), signalled);
    // Indexed by the integer value of SignalKind, so the order must match the enum. "None" is
    // never compared, but it keeps the later names at their right index.
    const char* kindNames[] = {"None", "OneWay", "Standard", "TogetherArrow", "TJunction"};
    // Advances only at signalled junctions, because the report leaves the others out. If junction
    // 1 had no signal and 0 and 2 had one, lights[1] would be the entry named "Lights2".
    size_t n = 0;
    for (size_t i = 0; i < city.junctions.size(); ++i) {
        if (city.junctions[i].signal == SignalKind::None) continue;
        const Value& c = lights[n++];
        EXPECT_EQ(c["name"].AsString(), "Lights" + std::to_string(i));
        EXPECT_EQ(c["kind"].AsString(), kindNames[static_cast<int>(city.junctions[i].signal)]);
        // Half a second in, every controller serves its first cars (red with yellow) or its walkers.
        const std::string phase = c["phase"].AsString();
        EXPECT_TRUE(phase == "YellowOn" || phase == "PeopleLights") << phase;
        EXPECT_TRUE(c["lamps"].isObject());
        EXPECT_GT(c["lamps"].size(), 0u);
        EXPECT_TRUE(c["waiting"]["way0"].AsBool());
    }
    // Each lamp entry is an array of the colours lit, with red first even when yellow is lit
    // beside it.
    const Value& first = lights[0]["lamps"]["CarLight0"];
    ASSERT_TRUE(first.isArray());
    EXPECT_EQ(first[0].AsString(), "red");
}

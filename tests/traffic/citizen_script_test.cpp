/*
 * Exercises the citizen component inside a simulated world, then the loading of the name lists it
 * draws from. MakePerson sets the inputs in the spawn callback, because the name and the wanted
 * flag can already be read when it returns, before a frame has run. The head tests use
 * MakeWatcher, which builds a neck and head, puts an officer behind the static findOfficer hook
 * and runs the first frame. That hook and the default names are static members, so they outlive a
 * test's world. OfficerGuard empties the hook for the tests that install it.
 */
#include "traffic/citizen_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "content/name_lists.h"
#include "platform/scene/world.h"
#include "support/test_world.h"

namespace {
// The defaults describe a male who is no pedestrian and has no name lists, so a test spells out
// just the fields it varies. Keep the field order: the name cases fill this aggregate by position.
struct Person {
    bool isMale = true;
    bool isCitizen = false;
    // A null list is valid input and leads to the default name of that sex.
    const Names* male = nullptr;
    const Names* female = nullptr;
};

// The callback receives the component before its creation logic has used these fields. Setting
// them on the returned reference would be too late, since the name is drawn and the wanted flag
// decided by then.
CitizenScript& MakePerson(TestWorld& world, Person p = {}) {
    return world.Spawn<CitizenScript>(
        [&](CitizenScript& c) {
            c.isMale = p.isMale;
            c.isCitizen = p.isCitizen;
            c.nameListMale = p.male;
            c.nameListFemale = p.female;
        },
        "Person");
}

// A person whose head is a child bone, and the officer the head turns to.
struct Watcher {
    CitizenScript* person = nullptr;
    SceneObject* officer = nullptr;
};

// The neck is rolled a quarter turn, as in the character rig: the head's local x turns it about the world's up.
Watcher MakeWatcher(TestWorld& world, Quaternion neck = Quaternion::Euler(0, 0, 90)) {
    Watcher w;
    w.officer = world.CreateObject("Officer");
    w.person = &world.Spawn<CitizenScript>(
        [&](CitizenScript& c) {
            SceneObject* neckBone = world.CreateObject("Neck", &c.transform());
            neckBone->transform.SetLocalRotation(neck);
            // The head gets no rotation of its own, so its pose at rest comes from the neck alone.
            c.head = &world.CreateObject("Head", &neckBone->transform)->transform;
        },
        "Driver");
    // The officer pointer is captured by value because the hook lives on after this function and
    // its Watcher are gone. A caller needs an OfficerGuard so that later tests don't find a
    // pointer into a finished world.
    CitizenScript::findOfficer = [officer = w.officer](World&) { return &officer->transform; };
    world.Frame();  // first active
    return w;
}

// Emptying the hook in a destructor also covers a test that returns early through a fatal
// assertion.
struct OfficerGuard {
    ~OfficerGuard() { CitizenScript::findOfficer = nullptr; }
};

// Gives a level unit vector for a compass-like angle: 0 degrees is +z and 90 is +x, so 135 gives
// about (0.71, 0, -0.71). Multiplied by 10 it places an officer 10 units from the origin.
Vector3 Bearing(float degrees) {
    return {std::sin(degrees * Mathf::Deg2Rad), 0.0f, std::cos(degrees * Mathf::Deg2Rad)};
}
}  // namespace

// If the five values are equally likely, 200 people miss one of them in either set with a chance
// far below one in a billion, so the two set comparisons at the end don't make the test flaky.
TEST(CitizenScript, AWantedPersonsRecordIsRolledOnceWithOneToFiveOfEach) {
    TestWorld world;
    std::set<int> violationsSeen, ticketsSeen;
    for (int i = 0; i < 200; ++i) {
        auto& person = MakePerson(world);
        // Set by hand, since MakePerson's default is a driver and drivers are not wanted at
        // creation.
        person.isCriminal = true;
        person.SetLawAndTickets();
        ASSERT_TRUE(person.violationsSet);
        ASSERT_GE(person.lawViolations, 1);
        ASSERT_LE(person.lawViolations, 5);
        ASSERT_GE(person.tickets, 1);
        ASSERT_LE(person.tickets, 5);
        violationsSeen.insert(person.lawViolations);
        ticketsSeen.insert(person.tickets);

        // Copies are taken because the second call works on the same fields. A fresh roll would
        // repeat both numbers by luck just once in 25 times, so over 200 people a second roll
        // would show.
        const int violations = person.lawViolations, tickets = person.tickets;
        person.SetLawAndTickets();
        EXPECT_EQ(person.lawViolations, violations);
        EXPECT_EQ(person.tickets, tickets);
    }
    EXPECT_EQ(violationsSeen, (std::set<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ticketsSeen, (std::set<int>{1, 2, 3, 4, 5}));
}

TEST(CitizenScript, ATicketedRecordStaysClearedWhenRolledAgain) {
    TestWorld world;
    auto& person = MakePerson(world);
    person.isCriminal = true;
    person.SetLawAndTickets();
    // Ticketing moves the violations to tickets and clears the warrant; a later tap may flag the person again.
    person.tickets += person.lawViolations;
    person.lawViolations = 0;
    person.isCriminal = false;
    // Called while the person is not wanted, to show that this call doesn't prepare a new roll for
    // the next one.
    person.SetLawAndTickets();
    person.isCriminal = true;
    person.SetLawAndTickets();
    // A roll gives at least 1 violation, so a 0 here proves that the record was not rolled again
    // although the person is wanted once more.
    EXPECT_EQ(person.lawViolations, 0);
}

TEST(CitizenScript, AnUnwantedPersonKeepsACleanRecord) {
    TestWorld world;
    auto& person = MakePerson(world);
    person.SetLawAndTickets();
    EXPECT_FALSE(person.violationsSet);
    EXPECT_EQ(person.lawViolations, 0);
    EXPECT_EQ(person.tickets, 0);
}

TEST(CitizenScript, HalfThePedestriansAreWantedAtCreationAndNoDriver) {
    TestWorld world;
    int wanted = 0;
    for (int i = 0; i < 400; ++i) {
        auto& pedestrian = MakePerson(world, {.isCitizen = true});
        if (pedestrian.isCriminal) {
            ++wanted;
            // SetLawAndTickets is not called in this test: a pedestrian wanted at creation gets
            // the record at creation too.
            EXPECT_TRUE(pedestrian.violationsSet);
            EXPECT_GE(pedestrian.lawViolations, 1);
        } else {
            EXPECT_FALSE(pedestrian.violationsSet);
            EXPECT_EQ(pedestrian.lawViolations, 0);
        }
        auto& driver = MakePerson(world, {.isCitizen = false});
        EXPECT_FALSE(driver.isCriminal);
        EXPECT_FALSE(driver.violationsSet);
    }
    // With even odds, 400 pedestrians give 200 wanted on average with a standard deviation of 10.
    // The limits lie six deviations out on both sides, wide enough for chance but not for odds of,
    // say, one in four, which would give about 100.
    EXPECT_GT(wanted, 140);
    EXPECT_LT(wanted, 260);
}

TEST(CitizenScript, TakesItsNameFromTheListOfItsSexOrTheDefault) {
    // A list with one name makes the random draw predictable.
    const Names one{{"Arthur Kettleby"}};
    const Names other{{"Daisy Pemberley"}};
    const Names empty{};
    struct Case {
        const char* what;
        Person person;
        std::string expected;
    };
    // In the fallback cases the other sex's list is filled, so a draw from the wrong list would
    // yield its name in place of the default.
    const Case cases[] = {
        {"male list of one", {true, false, &one, &other}, "Arthur Kettleby"},
        {"female list of one", {false, true, &one, &other}, "Daisy Pemberley"},
        {"male without a list", {true, false, nullptr, &other}, CitizenScript::defaultMaleName},
        {"female without a list", {false, false, &one, nullptr}, CitizenScript::defaultFemaleName},
        {"empty list", {true, false, &empty, &other}, CitizenScript::defaultMaleName},
    };
    for (const Case& c : cases) {
        TestWorld world;
        EXPECT_EQ(MakePerson(world, c.person).citizenName, c.expected) << c.what;
    }
    // Were the two defaults equal, the fallback cases above could not tell which one was used.
    EXPECT_NE(CitizenScript::defaultMaleName, CitizenScript::defaultFemaleName);
}

TEST(CitizenScript, DrawsEveryNameOfTheList) {
    TestWorld world;
    const Names list{{"Ben Halloway", "Owen Marchbank", "Leo Farthingale"}};
    std::set<std::string> drawn;
    // The list is set for males alone, which works because Person is male by default. With three
    // equally likely names, 60 draws leave one out about once in ten billion runs.
    for (int i = 0; i < 60; ++i) drawn.insert(MakePerson(world, {.male = &list}).citizenName);
    EXPECT_EQ(drawn, std::set<std::string>(list.names.begin(), list.names.end()));
}

TEST(CitizenScript, TheFirstStepTurnsTheHeadToTheOfficerLessAQuarterTurnForTheRig) {
    OfficerGuard guard;
    for (float bearing : {45.0f, 90.0f, 135.0f}) {
        TestWorld world;
        Watcher w = MakeWatcher(world);
        w.officer->transform.SetPosition(Bearing(bearing) * 10.0f);

        w.person->LookAtPolice(true);
        EXPECT_EQ(w.person->target, &w.officer->transform);
        // The advance stops short of a second step, so the values below are the result of a single
        // one and show that the turn is not spread over several.
        world.AdvanceGameSeconds(0.03);  // one step, 0.02 s after the start
        EXPECT_NEAR(w.person->lookRot.y, bearing, 0.01f);
        // The neck's roll maps the head's local x onto the world's up, and the rig needs a quarter
        // turn less: an officer at 45 degrees leaves the head's forward at -45, one at 90 leaves
        // it at 0.
        EXPECT_LT(Vector3::Distance(w.person->head->forward(), Bearing(bearing - 90.0f)), 1e-3f) << bearing;
        // The turn belongs to local x alone; an angle on y or z would tilt the head on the rolled
        // neck.
        EXPECT_NEAR(w.person->newRot.y, 0.0f, 1e-6f);
        EXPECT_NEAR(w.person->newRot.z, 0.0f, 1e-6f);
    }
}

TEST(CitizenScript, LookingRepeatsUntilStoppedThenTheHeadRests) {
    OfficerGuard guard;
    TestWorld world;
    Watcher w = MakeWatcher(world);
    w.officer->transform.SetPosition(Bearing(135.0f) * 10.0f);
    // Taken before looking starts, as the pose that stopping must bring back.
    const Quaternion rest = w.person->head->localRotation();
    // Comparing with an earlier count leaves out calls that were scheduled for other reasons.
    const int callsBefore = world.scheduledCallCount();

    w.person->LookAtPolice(true);
    w.person->LookAtPolice(true);
    EXPECT_TRUE(w.person->isLooking);
    EXPECT_TRUE(w.person->IsInvoking("FollowPolice"));
    EXPECT_EQ(world.scheduledCallCount(), callsBefore + 1) << "a second start does not repeat twice";
    world.AdvanceGameSeconds(0.03);
    EXPECT_GT(Quaternion::Angle(w.person->head->localRotation(), rest), 1.0f) << "the head has moved";
    // The officer walks round; the next steps look where the officer is now.
    w.officer->transform.SetPosition(Bearing(60.0f) * 10.0f);
    world.AdvanceGameSeconds(0.1);
    EXPECT_NEAR(w.person->lookRot.y, 60.0f, 0.01f);
    EXPECT_TRUE(w.person->IsInvoking("FollowPolice"));

    w.person->LookAtPolice(false);
    EXPECT_FALSE(w.person->isLooking);
    EXPECT_FALSE(w.person->IsInvoking("FollowPolice"));
    // No frame runs between the stop and this check, so the stop itself has to reset the head.
    EXPECT_LT(Quaternion::Angle(w.person->head->localRotation(), rest), 0.01f);
    w.person->LookAtPolice(false);  // nothing more to stop
    EXPECT_FALSE(w.person->isLooking);
}

TEST(CitizenScript, ADriverPulledOverTwiceWatchesTheOfficerBothTimes) {
    OfficerGuard guard;
    TestWorld world;
    Watcher w = MakeWatcher(world);
    // Measured once outside the loop, so a pose that drifted during the first stop would show in
    // the second.
    const Quaternion rest = w.person->head->localRotation();
    for (float bearing : {45.0f, 120.0f}) {
        SceneObject* officer = world.CreateObject("Officer");
        officer->transform.SetPosition(Bearing(bearing) * 10.0f);
        // Each round installs a new officer object. A target kept from the first round would fail
        // the check below, which demands that every start asks the hook again.
        CitizenScript::findOfficer = [officer](World&) { return &officer->transform; };

        w.person->LookAtPolice(true);
        EXPECT_EQ(w.person->target, &officer->transform);
        world.AdvanceGameSeconds(0.1);
        EXPECT_NEAR(w.person->lookRot.y, bearing, 0.01f);
        w.person->LookAtPolice(false);
        EXPECT_LT(Quaternion::Angle(w.person->head->localRotation(), rest), 0.01f);
    }
}

TEST(CitizenScript, WithoutAHeadOrAnOfficerLookingDoesNothingHarmful) {
    TestWorld world;
    // This person has no head, and findOfficer is empty because the tests that install it clear it
    // again.
    auto& person = MakePerson(world);
    world.Frame();
    person.LookAtPolice(true);
    EXPECT_EQ(person.target, nullptr);
    // Lets time pass so that a step left scheduled would run without a head or a target.
    world.AdvanceGameSeconds(0.1);
    person.LookAtPolice(false);
    EXPECT_FALSE(person.isLooking);
}

TEST(CitizenScript, StoppingAPedestrianHoldsItAndReleasingLetsItGo) {
    OfficerGuard guard;
    TestWorld world;
    Watcher w = MakeWatcher(world);
    // Set after creation, so the wanted roll for pedestrians plays no part here.
    w.person->isCitizen = true;
    EXPECT_FALSE(w.person->isStopped);

    w.person->StopCitizen();
    EXPECT_TRUE(w.person->isStopped);
    EXPECT_TRUE(w.person->isLooking);
    w.person->ReturPedestrian();
    EXPECT_FALSE(w.person->isStopped);
    EXPECT_FALSE(w.person->isLooking);
    EXPECT_FALSE(w.person->IsInvoking("FollowPolice"));
}

TEST(CitizenScript, IsNotStoppedWhenFirstActive) {
    TestWorld world;
    // Starts from true, because with the default value the check could not show that the first
    // frame resets it.
    auto& person = world.Spawn<CitizenScript>([](CitizenScript& c) { c.isStopped = true; });
    world.Frame();
    EXPECT_FALSE(person.isStopped);
}

TEST(CitizenScript, RemovingACitizenDestroysItsObjectAtTheEndOfTheFrame) {
    TestWorld world;
    auto& person = MakePerson(world);
    // Fetched before the removal, so that the object and not its component is asked afterwards.
    SceneObject* object = person.gameObject();
    person.RemoveCitizen();
    EXPECT_FALSE(object->isDestroyed());
    world.Frame();
    EXPECT_TRUE(object->isDestroyed());
}

TEST(NameLists, TheCatalogueHoldsAtLeastFortyDistinctFullNamesOfEachSex) {
    TestWorld world;
    NameLists lists;
    ASSERT_TRUE(LoadNameLists(lists));
    for (const Names* names : {&lists.male, &lists.female}) {
        EXPECT_GE(names->names.size(), 40u);
        // A set drops duplicates, so equal sizes mean that no name occurs twice.
        EXPECT_EQ(std::set<std::string>(names->names.begin(), names->names.end()).size(), names->names.size());
        for (const std::string& name : names->names) {
            const auto space = name.find(' ');
            // The first space must have text on both sides: in "Ann " it is at index 3 of 4
            // characters, and 3 + 1 < 4 fails.
            EXPECT_TRUE(space != std::string::npos && space > 0 && space + 1 < name.size()) << name;
        }
    }
    EXPECT_FALSE(lists.defaultMale.empty());
    EXPECT_FALSE(lists.defaultFemale.empty());
    // Loading the real catalogue must not produce even a warning, so an entry skipped with a
    // warning fails here too.
    EXPECT_EQ(world.log.Count(LogLevel::Error) + world.log.Count(LogLevel::Warning), 0);
}

TEST(NameLists, TheCityListsAreSharedAndSetTheDefaultNames) {
    const NameLists& lists = CityNameLists();
    // The addresses are compared, so an equal copy would not do.
    EXPECT_EQ(&lists, &CityNameLists());
    EXPECT_GE(lists.male.names.size(), 40u);
    EXPECT_EQ(CitizenScript::defaultMaleName, lists.defaultMale);
    EXPECT_EQ(CitizenScript::defaultFemaleName, lists.defaultFemale);
}

TEST(NameLists, ABrokenCatalogueIsRefusedAndLeavesTheListsAsTheyWere) {
    struct Case {
        const char* json;
        const char* error;
    };
    // The second case has a valid male list and no female one, so a reader that stored male before
    // checking female would overwrite the kept name.
    const Case cases[] = {
        {R"([])", "names.json: expected an object, got a list"},
        {R"({"male": ["Adam Thornbury"]})", R"(names.json: field "female": missing)"},
        {R"({"male": "Adam Thornbury", "female": []})", R"(names.json: field "male": expected a list, got a string)"},
    };
    for (const Case& c : cases) {
        Value data;
        std::string parseError;
        // The texts are well-formed JSON, so the refusal has to come from ReadNameLists judging
        // their shape.
        ASSERT_TRUE(Value::FromJson(c.json, data, parseError)) << c.json;
        NameLists lists;
        lists.male.names = {"Kept Name"};
        std::string error;
        EXPECT_FALSE(ReadNameLists(data, lists, error)) << c.json;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(lists.male.names, std::vector<std::string>{"Kept Name"});
    }
}

TEST(NameLists, EntriesThatAreNotNamesAreLeftOutWithAWarning) {
    TestWorld world;
    Value data;
    std::string error;
    // The number and the empty string are the two entries counted in the warning; the missing
    // default names stay empty and don't make the read fail.
    ASSERT_TRUE(Value::FromJson(R"({"male": ["Adam Thornbury", 7, ""], "female": ["Zoe Whitlock"]})", data, error));
    NameLists lists;
    ASSERT_TRUE(ReadNameLists(data, lists, error));
    EXPECT_EQ(lists.male.names, std::vector<std::string>{"Adam Thornbury"});
    EXPECT_EQ(lists.female.names, std::vector<std::string>{"Zoe Whitlock"});
    EXPECT_TRUE(lists.defaultMale.empty());
    EXPECT_TRUE(world.log.Contains("Names: 2 entries of \"male\" are not names and are left out", LogLevel::Warning));
}

TEST(NameLists, ADefaultNameThatIsNotATextStaysEmptyWithOneLineAndTheListsLoad) {
    TestWorld world;
    Value data;
    std::string error;
    ASSERT_TRUE(Value::FromJson(R"({"male": ["Adam Thornbury"], "female": ["Zoe Whitlock"], "defaultMale": 7,
                                    "defaultFemale": "Anna Walker"})",
                                data, error));
    NameLists lists;
    // A default of the wrong type is logged and passed over, whereas a list of the wrong type
    // makes the read fail.
    ASSERT_TRUE(ReadNameLists(data, lists, error));
    EXPECT_TRUE(lists.defaultMale.empty());
    EXPECT_EQ(lists.defaultFemale, "Anna Walker");
    EXPECT_EQ(lists.male.names, std::vector<std::string>{"Adam Thornbury"});
    EXPECT_EQ(world.log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(world.log.Contains(R"(names.json: field "defaultMale": expected a string, got a whole number)",
                                   LogLevel::Error));
}

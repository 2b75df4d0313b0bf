/*
 * Builds the criminals and the hostage group as world templates, and places the city regions where
 * they spawn. Each template path is bound to a builder, and every criminal built points into one
 * shared set of stats and states. The manager on the core object receives the same path strings,
 * and the spawn areas point back to that manager. Regions sit on junctions picked by their rank in
 * distance from the station.
 */
#include "content/enemy_content.h"

#include <algorithm>
#include <vector>

#include "content/city_layout.h"
#include "content/officer_and_core.h"
#include "content/shapes.h"
#include "core/player_options.h"
#include "missions/enemy_combat.h"
#include "missions/enemy_manager.h"
#include "missions/hostage_controller.h"
#include "missions/mission_helper.h"
#include "platform/kits/enemy_kit.h"
#include "platform/kits/map_marker.h"
#include "platform/physics/physics.h"
#include "platform/scene/animator.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"

namespace {
// The shared assets every criminal fights by: one state graph, the general stats, a class per weapon.
struct Graph {
    // The states below hold the addresses of these members, so the object must stay where it was
    // built: a copy's transitions would still point into the original.
    EnemyGeneralStats general;
    EnemyClassStats pistol, rifle, shotgun;
    SightDecision sight;
    HearingDecision hearing;
    FocusDecision near;
    ClearShotDecision clearShot;
    AttackAction attack;
    ReloadAction reload;
    FindCoverAction findCover;
    SearchAction search;
    SpotFocusAction spotFocus;
    EndBurstDecision endBurst;
    FeelAlertDecision feelAlert;
    TargetDeadDecision targetDead;
    // One decision type used twice, because each instance carries its own limit: 2.5 for leaving
    // cover, 8 for giving up the search.
    WaitedDecision inCover, searching;
    EnemyState idle, engage, cover, alerted;

    Graph() {
        general.chaseSpeed = 3.5f;
        general.evadeSpeed = 3.0f;
        // kShotMask is already a set of bits, while Player is a layer number and must be shifted
        // into a bit before the two are combined.
        general.shotMask = CityLayers::kShotMask | (1u << CityLayers::Player);
        general.targetMask = 1u << CityLayers::Player;
        // Buildings and cars are in the mask beside the player, so a sight ray can meet them
        // before it reaches the officer.
        general.sightMask = (1u << CityLayers::Buildings) | (1u << CityLayers::Cars) | (1u << CityLayers::Player);
        general.viewAngle = 160.0f;
        // Filled by position: the values must follow the member order of EnemyClassStats, and a
        // member inserted there shifts all three lines.
        pistol = {40, 6.0f, 1.0f, 0.03f, 8, 1.6f, "PistolShot", "Reload"};
        rifle = {30, 5.0f, 1.4f, 0.04f, 20, 2.0f, "RifleShot", "Reload"};
        shotgun = {60, 10.0f, 0.6f, 0.06f, 5, 2.2f, "RifleShot", "Reload"};
        inCover.maxTimeToWait = 2.5f;
        searching.maxTimeToWait = 8.0f;

        idle.name = "Idle";
        // A transition is a decision, the state to enter when it holds and the state to enter when
        // it fails; nullptr means no change on that outcome.
        idle.transitions = {{&sight, &engage, nullptr}, {&feelAlert, &alerted, nullptr}, {&hearing, &alerted, nullptr}};
        engage.name = "Engage";
        engage.actions = {&spotFocus, &attack, &reload};
        // Sight is used the other way round here: seeing the target changes nothing, losing it
        // leads to the search.
        engage.transitions = {{&targetDead, &idle, nullptr}, {&sight, nullptr, &alerted}, {&endBurst, &cover, nullptr}};
        cover.name = "Cover";
        cover.actions = {&findCover, &reload};
        // Sight is not asked in cover. When the wait is over the criminal goes back to Engage, and
        // that state sends him searching if the officer is gone.
        cover.transitions = {{&targetDead, &idle, nullptr}, {&inCover, &engage, nullptr}};
        alerted.name = "Search";
        alerted.actions = {&search};
        alerted.transitions = {{&sight, &engage, nullptr}, {&searching, &idle, nullptr}};
    }
};

// Built on the first call and kept for the rest of the program, so the pointers that templates and
// controllers take from it stay valid.
Graph& Assets() {
    static Graph graph;
    return graph;
}

// What differs between the criminal templates. The stats point into the shared graph, the burst
// becomes the controller's limit, and citizen changes nothing but the object's name.
struct Kind {
    const EnemyClassStats* stats;
    int burst;
    Color clothes;
    bool citizen;
};

// The abductor holding the victim at gunpoint; his death lets the victim go.
SceneObject* BuildHostagePack(World& w) {
    World::BuildScope scope(w);
    SceneObject* group = w.CreateObject("HostagePack");
    group->layer = CityLayers::People;
    auto* controller = group->AddComponent<HostageController>();

    SceneObject* victim = Child(w, group, "Victim", {0, 0, 0.5f});
    victim->layer = CityLayers::People;
    auto* vbody = victim->AddComponent<Rigidbody>();
    // Kinematic, so the simulation does not push the victim about; the capsule still gives the
    // body a shape to hit.
    vbody->isKinematic = true;
    auto* vcapsule = victim->AddComponent<CapsuleCollider>();
    vcapsule->radius = 0.3f;
    vcapsule->height = 1.7f;
    // Half the height, which puts the foot of the capsule at the object's origin: 0.85 - 1.7 / 2 =
    // 0.
    vcapsule->center = {0, 0.85f, 0};
    Shape(Child(w, victim, "Rig", {0, 0.85f, 0}), LookKind::Person, {0.5f, 1.7f, 0.3f}, {0.85f, 0.85f, 0.8f, 1});
    victim->AddComponent<Animator>();
    victim->AddComponent<VictimHealth>();

    SceneObject* abductor = Child(w, group, "Abductor", {0, 0, -0.2f});
    // Tag and layer are those of BuildCriminal, while the victim stays on the People layer, so
    // masks can tell the two apart although they stand 0.7 from each other.
    abductor->tag = "Enemy";
    abductor->layer = CityLayers::Enemies;
    auto* abody = abductor->AddComponent<Rigidbody>();
    abody->isKinematic = true;
    auto* acapsule = abductor->AddComponent<CapsuleCollider>();
    acapsule->radius = 0.3f;
    acapsule->height = 1.8f;
    acapsule->center = {0, 0.9f, 0};
    Shape(Child(w, abductor, "Rig", {0, 0.9f, 0}), LookKind::Person, {0.5f, 1.8f, 0.3f}, {0.1f, 0.1f, 0.1f, 1});
    abductor->AddComponent<Animator>();
    abductor->AddComponent<EnemyHealth>();
    auto* abductorPin = Child(w, abductor, "MapPin", {})->AddComponent<MapMarker>();
    abductorPin->SetTarget(&abductor->transform);
    // The danger colour in force at the moment the group is built.
    abductorPin->color = CurrentSignalColours().danger;
    auto* helper = abductor->AddComponent<AI_Helper>();
    helper->aiType = AI_Helper::Type::Hostage;
    SceneObject* arrow = Child(w, abductor, "Arrow", {0, 2.6f, 0});
    Shape(arrow, LookKind::Plain, {0.5f, 0.5f, 0.5f}, {0.9f, 0.1f, 0.1f, 1});
    arrow->SetActive(false);
    helper->arrow = arrow;

    SceneObject* blood = Child(w, group, "BloodSplash", {0, 0.05f, 0.9f});
    Shape(blood, LookKind::Plain, {0.9f, 0.02f, 0.9f}, {0.5f, 0.02f, 0.02f, 1});
    blood->SetActive(false);
    // The controller was added before its actors existed, so it gets its links here, once both
    // children and the splash are built.
    controller->hostage = &victim->transform;
    controller->criminal = &abductor->transform;
    controller->bloodSplash = blood;
    // The kill radius must stay inside the warning radius: an approaching officer then crosses 10
    // before he reaches 5.
    controller->warningRadius = 10.0f;
    controller->killRadius = 5.0f;
    controller->takeOnStart = true;
    controller->followPolice = false;  // a flanking officer can get a clear shot at the abductor
    // Offsets that bring the pair closer together: 0.4 - (-0.1) = 0.5 apart, against 0.5 - (-0.2)
    // = 0.7 as built.
    controller->finalHostagePosition = {0, 0, 0.4f};
    controller->finalCriminalPosition = {0, 0, -0.1f};
    return group;
}

// Builds one criminal from a kind: body and look, then the gun effects, then the controller that
// links to the shared graph, and last the marker and arrow.
SceneObject* BuildCriminal(World& w, const Kind& kind) {
    World::BuildScope scope(w);
    SceneObject* enemy = w.CreateObject(kind.citizen ? "Shooter" : "Criminal");
    enemy->tag = "Enemy";
    enemy->layer = CityLayers::Enemies;
    auto* body = enemy->AddComponent<Rigidbody>();
    body->mass = 75.0f;
    body->isKinematic = true;  // moved by its state machine
    auto* capsule = enemy->AddComponent<CapsuleCollider>();
    capsule->radius = 0.35f;
    capsule->height = 1.8f;
    capsule->center = {0, 0.9f, 0};
    Shape(Child(w, enemy, "Rig", {0, 0.9f, 0}), LookKind::Person, {0.5f, 1.8f, 0.3f}, kind.clothes);
    // Every parameter the fight sets exists from the start: a first use mid-fight would allocate.
    auto* animator = enemy->AddComponent<Animator>();
    // Set and reset at once: the parameter exists afterwards, but no trigger is left pending.
    for (const char* trigger : {"Shooting", "Reload"}) {
        animator->SetTrigger(trigger);
        animator->ResetTrigger(trigger);
    }
    animator->SetBool("Crouch", false);

    // Sideways and forward this is about 0.56 from the body's axis, outside the capsule radius of
    // 0.35, so a shot from here does not begin inside the shooter's own collider.
    SceneObject* muzzle = Child(w, enemy, "GunMuzzle", {0.25f, 1.4f, 0.5f});
    SceneObject* flash = Child(w, muzzle, "MuzzleFlash", {});
    auto* flashLook = Shape(flash, LookKind::Plain, {0.18f, 0.18f, 0.3f}, {1.0f, 0.8f, 0.2f, 1});
    flashLook->material().emission = true;
    flashLook->material().emissionColor = {1.0f, 0.7f, 0.2f, 1};
    flash->SetActive(false);
    auto* tracer = Child(w, enemy, "Tracer", {})->AddComponent<LineRenderer>();
    // Both ends of the line exist from the start, so a shot can write points 0 and 1 without
    // growing the list.
    tracer->positions.assign(2, Vector3{});
    tracer->width = 0.04f;
    tracer->color = {1.0f, 0.9f, 0.5f, 1};
    tracer->SetEnabled(false);
    auto* fx = enemy->AddComponent<EnemyGunEffects>();
    fx->muzzleFlash = flash;
    fx->tracer = tracer;

    auto* aim = enemy->AddComponent<EnemyAnimation>();
    aim->gunMuzzle = &muzzle->transform;
    auto* c = enemy->AddComponent<EnemyController>();
    Graph& g = Assets();
    // Stats and states are shared by pointer, so a change to them reaches every criminal. What
    // varies per fighter, such as the bullets left, belongs in the controller.
    c->generalStats = &g.general;
    c->classStats = kind.stats;
    c->startState = &g.idle;
    // Starts with a full magazine of his weapon class.
    c->bullets = kind.stats->magazine;
    c->maximumBurst = kind.burst;
    c->viewRadius = 45.0f;
    c->perceptionRadius = 60.0f;
    c->nearRadius = 6.0f;
    enemy->AddComponent<EnemyHealth>();
    enemy->AddComponent<CriminalTarget>();

    // A red dot on the minimap while the criminal stands.
    auto* enemyPin = Child(w, enemy, "MapPin", {})->AddComponent<MapMarker>();
    enemyPin->SetTarget(&enemy->transform);
    enemyPin->color = CurrentSignalColours().danger;
    auto* helper = enemy->AddComponent<AI_Helper>();
    helper->aiType = AI_Helper::Type::Criminal;
    SceneObject* arrow = Child(w, enemy, "Arrow", {0, 2.6f, 0});
    Shape(arrow, LookKind::Plain, {0.5f, 0.5f, 0.5f}, {0.9f, 0.1f, 0.1f, 1});
    arrow->SetActive(false);
    helper->arrow = arrow;
    return enemy;
}

// Three junctions, spread from the station outwards at these shares of the list, so a region is a drive away.
std::vector<Vector3> RegionPlaces(const CityLayout& city, std::initializer_list<float> shares) {
    std::vector<Vector3> centres;
    for (const Junction& j : city.junctions) centres.push_back(j.centre);
    const Vector3 home = city.station.spawn.position;
    // Straight-line distance, not the length of the drive. The shares below then pick by rank in
    // this order, not by metres.
    std::sort(centres.begin(), centres.end(),
              [&](Vector3 a, Vector3 b) { return Vector3::Distance(a, home) < Vector3::Distance(b, home); });
    std::vector<Vector3> out;
    // Must come before size() - 1, which would wrap round to a huge number on an empty list. The
    // caller then builds no regions at all.
    if (centres.empty()) return out;
    for (float share : shares) {
        // Truncates: with 26 junctions the shares 0.4, 0.55 and 0.7 give indices 10, 13 and 17. In
        // a very short list several shares can fall on the same junction; with two, all three give
        // index 0.
        const auto at = static_cast<size_t>(share * static_cast<float>(centres.size() - 1));
        out.push_back(centres[std::min(at, centres.size() - 1)]);
    }
    return out;
}
}  // namespace

void RegisterEnemyTemplates(World& world) {
    Graph& g = Assets();
    const Kind kinds[] = {
        {&g.pistol, 6, {0.15f, 0.15f, 0.15f, 1}, true}, {&g.rifle, 8, {0.35f, 0.1f, 0.1f, 1}, true},
        {&g.shotgun, 4, {0.25f, 0.2f, 0.1f, 1}, true},  {&g.pistol, 6, {0.1f, 0.1f, 0.1f, 1}, false},
        {&g.rifle, 8, {0.1f, 0.1f, 0.1f, 1}, false},
    };
    // Paired with kinds by index, so both arrays need the same length and order; a new kind needs
    // its path at the same place.
    const char* paths[] = {kEnemyPistolCitizenPath, kEnemyRifleCitizenPath, kEnemyShotgunCitizenPath, kEnemyPistolPath,
                           kEnemyRiflePath};
    world.RegisterTemplate(kHostagePackPath, [](World& w) { return BuildHostagePack(w); });
    for (size_t i = 0; i < std::size(kinds); ++i) {
        // Each lambda keeps its own copy, since the array is gone when a template is built later.
        // The stats pointer inside it leads to the static graph.
        const Kind kind = kinds[i];
        world.RegisterTemplate(paths[i], [kind](World& w) { return BuildCriminal(w, kind); });
    }
}

void BuildEnemies(World& w, SceneObject* core, SceneObject* cityRoot, const CityLayout& city) {
    auto* manager = core->AddComponent<EnemyManager>();
    // The runner woke before the manager existed.
    if (auto* helper = core->GetComponent<MissionHelper>()) helper->enemyMNG = manager;
    // These must be the same constants the templates were registered under, for the path is the
    // only link between manager and builder.
    manager->enemyPistol = kEnemyPistolPath;
    manager->enemyRifle = kEnemyRiflePath;
    manager->hostagePack = kHostagePackPath;
    manager->enemyPistol_Citizen = kEnemyPistolCitizenPath;
    manager->enemyRifle_Citizen = kEnemyRifleCitizenPath;
    manager->enemyShotgun_Citizen = kEnemyShotgunCitizenPath;
    // One lookup serves both kinds of region; each region adds four spots, 24 when all six are
    // built.
    auto* covers = w.CreateObject("CoverSpots", &cityRoot->transform)->AddComponent<CoverLookup>();
    covers->maxDistance = 25.0f;

    int n = 0;
    for (Vector3 place : RegionPlaces(city, {0.4f, 0.55f, 0.7f})) {
        SceneObject* region = w.CreateObject("ShootingRegion" + std::to_string(n), &cityRoot->transform);
        region->transform.SetPosition(place);
        manager->shootingSpawnRegions.push_back(&region->transform);
        SceneObject* area = w.CreateObject("Area", &region->transform);
        area->transform.SetPosition(place);
        auto* spawn = area->AddComponent<EnemySpawnArea>();
        spawn->enemyMNG = manager;
        spawn->areaRadius = 6.0f;
        // Over the three regions this gives 1, 2 and 1 pistols. With one rifle each and a shotgun
        // in the last, the totals are 2, 3 and 3.
        spawn->pistolEnemies = 1 + n % 2;
        spawn->rifleEnemies = 1;
        spawn->shotgunEnemies = n == 2 ? 1 : 0;
        // The corners of the crossing, just off the kerbs, as cover.
        for (float sx : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) covers->spots.push_back(place + Vector3{sx * 9.0f, 0.0f, sz * 9.0f});
        ++n;
    }
    n = 0;
    // Shares set off from the shooting regions': with 26 junctions they give 11, 15 and 18 against
    // 10, 13 and 17, so the two missions use different crossings. A short list can still make them
    // coincide.
    for (Vector3 place : RegionPlaces(city, {0.45f, 0.6f, 0.75f})) {
        SceneObject* region = w.CreateObject("HostageRegion" + std::to_string(n), &cityRoot->transform);
        region->transform.SetPosition(place);
        manager->hostageSpawnRegions.push_back(&region->transform);
        // The guards stand round the crossing; the group waits in its middle.
        SceneObject* guards = w.CreateObject("Guards", &region->transform);
        guards->transform.SetPosition(place);
        auto* spawn = guards->AddComponent<EnemySpawnArea>();
        spawn->enemyMNG = manager;
        spawn->areaRadius = 7.0f;
        spawn->pistolEnemies = 1;
        spawn->rifleEnemies = 1;
        // An area of its own, because a spawn area has a single radius: the guards spread over 7
        // while the group has to stay within 0.5.
        SceneObject* middle = w.CreateObject("Group", &region->transform);
        middle->transform.SetPosition(place);
        auto* pack = middle->AddComponent<EnemySpawnArea>();
        pack->enemyMNG = manager;
        pack->areaRadius = 0.5f;
        pack->hostagePacks = 1;
        for (float sx : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) covers->spots.push_back(place + Vector3{sx * 9.0f, 0.0f, sz * 9.0f});
        ++n;
    }
}

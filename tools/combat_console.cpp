/*
 * Puts the fighting side of the game into the state report and the console. Two describe functions
 * read the world afresh on each call and return a Value tree. Three verbs act through the
 * simulated mouse and PlayerHands, so a script can aim, fire, let frames run and then check the
 * report. The selectors give those verbs words such as enemy, resolved to an object at the moment
 * of use. RegisterCombatConsole hands these over through static calls, so it needs no Console
 * object, but it must run before a script uses them.
 */
#include "tools/combat_console.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/health_manager.h"
#include "core/player_shooting.h"
#include "core/vehicle_entry.h"
#include "missions/chase_missions.h"
#include "missions/enemy_combat.h"
#include "missions/enemy_manager.h"
#include "missions/hostage_controller.h"
#include "platform/kits/enemy_kit.h"
#include "platform/kits/character_kit.h"
#include "platform/scene/world.h"
#include "tools/console.h"
#include "tools/player_hands.h"
#include "tools/state_report.h"
#include "ui/ui_manager.h"

namespace {
using Result = Console::Result;
using Args = std::vector<std::string>;

// A null object counts as not shown, so callers may pass panel references that are not set.
bool Shown(const SceneObject* o) { return o && o->activeInHierarchy(); }

// Without an officer the section is an empty object, and a missing component leaves its keys out
// instead of setting them to null. A path such as health.dead is then absent.
Value DescribeHealth(World& w) {
    Value v = Value::MakeObject();
    SceneObject* officer = w.FindWithTag("Player");
    if (!officer) return v;
    if (auto* kit = officer->GetComponent<HealthController>()) {
        v.Set("health", static_cast<double>(kit->currentHealth));
        v.Set("maxHealth", static_cast<double>(kit->maxHealth));
    }
    if (auto* hits = officer->GetComponent<HealthManager>()) v.Set("dead", hits->dead);
    if (auto* hurt = officer->GetComponent<HurtMarker>()) v.Set("hurt", hurt->shownFor > 0.0f);
    auto* ui = w.FindObjectOfType<UIManager>();
    const bool panel = ui && Shown(ui->respawnPanel);
    auto* controller = officer->GetComponent<PlayerController>();
    // Pending covers two stages: CallDeath queued on the controller, then the panel on screen.
    // With the call queued and the panel still hidden, respawnPending is true while respawnPanel
    // is false.
    v.Set("respawnPending", panel || (controller && controller->IsInvoking("CallDeath")));
    v.Set("respawnPanel", panel);
    v.Set("respawnButtonShown", ui && Shown(ui->continueButton_Respawn));
    if (auto* gun = officer->GetComponent<PlayerShooting>()) {
        Value g = Value::MakeObject();
        g.Set("canShot", gun->canShot);
        g.Set("stopped", gun->stopped());
        g.Set("shots", gun->shotsFired());
        // The gun hands out an id, not a pointer, and 0 means no hit. Looking the id up again
        // gives null when the world no longer has that object, and lastHit is then null instead of
        // a name.
        SceneObject* hit = gun->lastHitObject() ? w.FindById(gun->lastHitObject()) : nullptr;
        g.Set("lastHit", hit ? Value(hit->name) : Value());
        g.Set("lastShotEnd", Value(gun->lastShotEnd()));
        v.Set("gun", std::move(g));
    }
    if (auto* weapon = officer->GetComponent<ShooterWeapon>()) v.Set("infiniteAmmo", weapon->infiniteAmmo);
    return v;
}

// Yields a Value so that both branches of a ?: share one type, as the cover entry needs when an
// enemy has no cover.
Value Vec3(Vector3 v) { return Value(v); }

// Hostage groups go to hostageGroups and single enemies to list, while alive counts across both.
// With no EnemyManager the section is an empty object, so enemies.alive is absent rather than 0.
Value DescribeEnemies(World& w) {
    Value v = Value::MakeObject();
    auto* manager = w.FindObjectOfType<EnemyManager>();
    if (!manager) return v;
    static constexpr const char* kTypes[] = {"None", "Hostage", "MassShooting"};
    // The enum's numeric value indexes kTypes, so the names must stay in the enum's order and a
    // new spawn type needs its name added at the matching place.
    v.Set("spawnType", kTypes[static_cast<int>(manager->currentSpawnType)]);
    v.Set("region", manager->currentSpawnerID);
    v.Set("spawnedCriminals", manager->spawnedCriminals);
    v.Set("spawnedHostages", manager->spawnedHostages);
    std::vector<SceneObject*> spawned;
    manager->CollectSpawned(spawned);
    Value list = Value::MakeArray();
    Value groups = Value::MakeArray();
    int alive = 0;
    for (SceneObject* o : spawned) {
        // Groups are tested first and skip the enemy branch, so a group stays out of list even if
        // its object also has an EnemyController.
        if (auto* group = o->GetComponent<HostageController>()) {
            Value g = Value::MakeObject();
            const auto* abductor = group->criminal ? group->criminal->gameObject()->GetComponent<EnemyHealth>() : nullptr;
            // Death outranks holding: with criminalDead and isHolding both set, the abductor is
            // reported as Dead.
            g.Set("abductor", group->criminalDead ? "Dead" : group->isHolding ? "Holding" : "Standing");
            g.Set("abductorHealth", abductor ? Value(static_cast<double>(abductor->health)) : Value());
            g.Set("victim", group->victimDead ? "Dead" : group->isHolding ? "Held" : "Released");
            g.Set("killRadius", static_cast<double>(group->killRadius));
            g.Set("position", Vec3(o->transform.position()));
            // A group adds at most one to alive, for its abductor; the victim is not counted. Two
            // living shooters, one fallen and one group with a living abductor make alive 3.
            alive += group->criminalDead ? 0 : 1;
            groups.Append(std::move(g));
            continue;
        }
        auto* c = o->GetComponent<EnemyController>();
        if (!c) continue;
        Value e = Value::MakeObject();
        e.Set("name", o->name);
        e.Set("position", Vec3(o->transform.position()));
        const auto* health = o->GetComponent<EnemyHealth>();
        // An enemy without EnemyHealth counts as alive, and its health is reported as null.
        const bool dead = health && health->dead;
        alive += dead ? 0 : 1;
        e.Set("dead", dead);
        e.Set("health", health ? Value(static_cast<double>(health->health)) : Value());
        // Dead overrides whatever state the controller is in. A living enemy with no current state
        // gives an empty string, not null.
        e.Set("state", dead ? Value("Dead") : Value(c->currentState() ? c->currentState()->name : ""));
        e.Set("target", c->aimTarget ? Value(c->aimTarget->gameObject()->name) : Value());
        e.Set("targetInSight", c->targetInSight);
        e.Set("cover", c->HasCover() ? Vec3(c->CoverSpot()) : Value());
        e.Set("ammo", c->bullets);
        e.Set("reloading", c->reloading);
        // Without EnemyGunEffects the key is left out, so the path is absent rather than 0.
        if (auto* fx = o->GetComponent<EnemyGunEffects>()) e.Set("shots", fx->shots);
        list.Append(std::move(e));
    }
    v.Set("alive", alive);
    v.Set("list", std::move(list));
    v.Set("hostageGroups", std::move(groups));
    Value regions = Value::MakeArray();
    for (Transform* r : manager->shootingSpawnRegions) regions.Append(Vec3(r->position()));
    v.Set("shootingRegions", std::move(regions));
    Value hostageRegions = Value::MakeArray();
    for (Transform* r : manager->hostageSpawnRegions) hostageRegions.Append(Vec3(r->position()));
    v.Set("hostageRegions", std::move(hostageRegions));
    return v;
}

// The used count catches stray words: aim nearest Pedestrian now names its object with 2 words of
// 3 and is refused. That is an Error, which ends a script, while a missing camera is a Fail, which
// is counted and lets the script go on.
Result Aim(Console::Context& c, const Args& a) {
    size_t used = 0;
    SceneObject* target = c.console.ResolveObject(a, 0, &used);
    if (!target || used != a.size()) return c.console.Error(c, "usage: aim OBJECT");
    if (!PlayerHands::AimAt(c.world, *target)) return c.console.Fail(c, "aim: the officer has no camera to aim with");
    return Result::Ok;
}

// The right button held while the mouse moves by (dx, dy) pixels over ten frames, then let go: the way a
// player turns the view in the window (a captured mouse's motion, the pointer stays where it is).
Result Look(Console::Context& c, const Args& a) {
    const char* usage = "usage: look DX DY (pixels of mouse travel, right and up positive)";
    if (a.size() != 2) return c.console.Error(c, usage);
    const Value dx = Console::ParseLiteral(a[0]), dy = Console::ParseLiteral(a[1]);
    // ParseLiteral turns a word it cannot read as a number into text, so isNumber is what refuses
    // words here.
    auto pixels = [](const Value& v) { return v.isNumber() && std::fabs(v.AsReal()) <= 1e5; };
    if (!pixels(dx) || !pixels(dy)) return c.console.Error(c, usage);
    constexpr int kSteps = 10;
    // The travel is split evenly: look 200 -50 gives (20, -5) in each of the ten frames.
    const Vector2 step{static_cast<float>(dx.AsReal()) / kSteps, static_cast<float>(dy.AsReal()) / kSteps};
    // The press gets a frame of its own before the first motion and the release one after the
    // last. The command therefore runs twelve frames, and the next command starts with the button
    // up.
    c.world.input.SetMouseButton(1, true);
    c.world.Frame();
    for (int i = 0; i < kSteps; ++i) {
        c.world.input.AddMouseMotion(step);
        c.world.Frame();
    }
    c.world.input.SetMouseButton(1, false);
    c.world.Frame();
    return Result::Ok;
}

// Ok means the trigger was pulled, not that a shot left the gun or hit. Scripts read
// health.gun.shots and health.gun.lastHit for the outcome.
Result Shoot(Console::Context& c, const Args& a) {
    if (!a.empty()) return c.console.Error(c, "usage: shoot");
    PlayerHands::PullTrigger(c.world);
    return Result::Ok;
}
}  // namespace

void RegisterCombatConsole() {
    StateReport::AddSection("health", DescribeHealth);
    StateReport::AddSection("enemies", DescribeEnemies);
    // The nearest armed criminal still standing, else the nearest fallen one, so the shots a script fires
    // at a group may outlast the group.
    Console::AddObjectSelector("enemy", [](World& w) -> SceneObject* {
        auto* manager = w.FindObjectOfType<EnemyManager>();
        SceneObject* player = w.FindWithTag("Player");
        // A null answer makes aim and teleport near reply with their usage error.
        if (!manager || !player) return nullptr;
        std::vector<SceneObject*> spawned;
        manager->CollectSpawned(spawned);
        SceneObject* best = nullptr;
        bool bestAlive = false;
        float bestDistance = 0.0f;
        for (SceneObject* o : spawned) {
            const auto* health = o->GetComponent<EnemyHealth>();
            if (!health) continue;
            const bool alive = !health->dead;
            const float d = Vector3::Distance(o->transform.position(), player->transform.position());
            // Standing beats fallen, and distance decides between equals. With a fallen one at 3
            // m, then standing ones at 20 m and 12 m, the choice moves from 3 to 20 to 12; a
            // fallen one at 1 m after that changes nothing.
            if (!best || (alive && !bestAlive) || (alive == bestAlive && d < bestDistance)) {
                best = o;
                bestAlive = alive;
                bestDistance = d;
            }
        }
        return best;
    });
    // The abductor and the victim of the hostage group in play.
    for (const char* word : {"abductor", "victim"}) {
        // The first letter is enough to tell these two words apart; a third word would need
        // another test. The answer is captured by value because the selector outlives the loop.
        const bool wantAbductor = word[0] == 'a';
        Console::AddObjectSelector(word, [wantAbductor](World& w) -> SceneObject* {
            // The stolen bag's victim while she is out.
            if (!wantAbductor)
                if (auto* bag = w.FindObjectOfType<BagStolenMission>(); bag && bag->victimObj) return bag->victimObj;
            auto* group = w.FindObjectOfType<HostageController>();
            Transform* t = group ? (wantAbductor ? group->criminal : group->hostage) : nullptr;
            return t ? t->gameObject() : nullptr;
        });
    }
    Console::AddCommand("aim", "aim OBJECT",
                        "turns the officer's view so the object sits under the crosshair (seen after the next frame)",
                        Aim);
    Console::AddCommand("look", "look DX DY",
                        "holds the right mouse button and moves the mouse DX DY pixels over ten frames, as a "
                        "player turning the view",
                        Look);
    Console::AddCommand("shoot", "shoot", "presses the fire key once, as a player shooting on foot", Shoot);
}

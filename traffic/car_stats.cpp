/*
 * Keeps a car's three condition numbers, wears them down and shows the result on the body, the
 * smoke and the HUD. Awake loads the record and copies it into the working fields, and Start shows
 * them and, in GameScene, begins the two repeating wear steps. A hard collision takes one of two
 * paths: while missionStarted is set it can drain carHP until CarDie, otherwise it can wear the
 * body. CarDie and CancelMission both end in StopMissionCar, which resets the mission state.
 * CarDamage works independently of all this.
 */
#include "traffic/car_stats.h"

#include <algorithm>
#include <cmath>

#include "core/game_manager.h"
#include "core/game_ui.h"
#include "core/save_keys.h"
#include "platform/physics/physics.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"
#include "platform/storage/save_file.h"
#include "traffic/citizen_script.h"
#include "traffic/mission_hooks.h"
#include "traffic/police_car.h"
#include "traffic/traffic_car.h"

// The floor catches a result of 5 or less, negative ones included: condition 12 with loss 8 leaves
// 4 and returns 5, while 100 with loss 9 returns 91.
int CarStats::Worn(int condition, int loss) {
    const int left = condition - loss;
    return left < 6 ? kMinCondition : left;
}

int CarStats::BodyLoss(float relativeSpeed) {
    // Written as a negated test so that NaN is turned away together with zero and negative speeds,
    // before the cast to int.
    if (!(relativeSpeed > 0.0f)) return 0;
    // A hit at 12 m/s costs 2 points (2.4 truncated); anything under 5 m/s costs none.
    return static_cast<int>(relativeSpeed * 100.0f / 500.0f);
}

void CarStats::Awake() {
    // The load must come before InitCarStats, which copies the three conditions out of currentCar.
    world().saveFile().Load(SaveKeys::CurrentCar, currentCar);
    if (!uiMNG) uiMNG = world().FindObjectOfType<GameUI>(true);
    carBuyed = currentCar.byed;
    InitCarStats();
}

float CarStats::WearLook(int body) { return BodyWearLook(body); }

int CarStats::worstCondition() const { return std::min({carEngineHp, carSuspensionHp, carBodyHp}); }

void CarStats::ShowCondition() {
    if (bodyLook) bodyLook->wear = WearLook(carBodyHp);
    if (smoke) {
        // The worse of engine and body decides; a worn suspension alone makes no smoke.
        const bool smoking = std::min(carEngineHp, carBodyHp) <= kSmokingAt;
        // Comparing with isPlaying makes repeated calls harmless: this runs after every wear step,
        // and running smoke is not started again.
        if (smoking && !smoke->isPlaying()) smoke->Play();
        else if (!smoking && smoke->isPlaying())
            smoke->Stop();
    }
    // The HUD line is about the car the officer sits in.
    const auto* gm = world().FindObjectOfType<GameManager>(true);
    if (uiMNG && gm && gm->inCar && gm->carObj == gameObject()) uiMNG->ShowCarCondition(worstCondition());
}

void CarStats::Start() {
    ShowCondition();
    carIsDead = false;
    missionStarted = false;
    carHP = carMaxHP;
    // IntroductoryCar may already have run, when there was no repeat to cancel yet; without the
    // flag the wear would start here after all.
    if (world().activeSceneName() == "GameScene" && !wearStopped_) {
        InvokeRepeating("GetDamageEngine", &CarStats::GetDamageEngine, kWearPeriod, kWearPeriod);
        InvokeRepeating("GetDamageSuspension", &CarStats::GetDamageSuspension, kWearPeriod, kWearPeriod);
    }
}

void CarStats::InitCarStats() {
    carEngineHp = currentCar.crashEngine;
    carSuspensionHp = currentCar.crashSuspension;
    carBodyHp = currentCar.crashBody;
}

void CarStats::SaveCurrentCar() {
    if (savesRecord) world().saveFile().Save(SaveKeys::CurrentCar, currentCar);
}

void CarStats::GetDamageEngine() {
    carEngineHp = Worn(carEngineHp, world().random.Range(kWearMin, kWearMax));
    // The record takes the new value before the save, because SaveCurrentCar writes currentCar and
    // not the working fields.
    currentCar.crashEngine = carEngineHp;
    SaveCurrentCar();
    ShowCondition();
}

void CarStats::GetDamageSuspension() {
    carSuspensionHp = Worn(carSuspensionHp, world().random.Range(kWearMin, kWearMax));
    currentCar.crashSuspension = carSuspensionHp;
    SaveCurrentCar();
    ShowCondition();
}

void CarStats::GetDamageBody(float damage) {
    const int loss = BodyLoss(damage);
    if (loss <= 0) return;  // nothing changed, nothing to write
    carBodyHp = Worn(carBodyHp, loss);
    currentCar.crashBody = carBodyHp;
    SaveCurrentCar();
    ShowCondition();
}

void CarStats::OnCollisionEnter(const Collision& collision) {
    const Vector3 rv = collision.relativeVelocity;
    const float v = std::sqrt(rv.x * rv.x + rv.y * rv.y + rv.z * rv.z);
    if (!(v > forceToBeHitted)) return;
    // During the mission every counted hit ends in this branch, so the long-term body condition is
    // untouched even when the other object is not a car.
    if (missionStarted) {
        if (collision.gameObject && collision.gameObject->tag == "Car") GetDamageMission(v);
        return;
    }
    if (gameObject()->tag == "PoliceCar" && !nonDamage) GetDamageBody(v);
}

// The relative speed is subtracted as it is: with 100 hit points, hits at 30, 30 and 40 m/s bring
// the car to zero and stop it.
void CarStats::GetDamageMission(float damage) {
    carHP -= damage;
    if (carHP <= 0.0f) {
        if (uiMNG) uiMNG->UpdateHpSlider(0.0f);
        CarDie();
    } else if (uiMNG) {
        uiMNG->UpdateHpSlider(carHP);
    }
}

SceneObject* CarStats::Thief() const {
    if (!manPosition || manPosition->childCount() == 0) return nullptr;
    return manPosition->GetChild(0)->gameObject();
}

void CarStats::CarDie() {
    if (!GetComponent<TrafficCar>()) return;  // only a car the thief drives can be stopped
    if (uiMNG) uiMNG->ActivateDiactivateHpSlider(false);
    if (MissionHooks::listener) MissionHooks::listener->PoliceCarStolen();
    if (SceneObject* thief = Thief())
        if (auto* sphere = thief->GetComponent<SphereCollider>()) sphere->SetEnabled(true);
    StopMissionCar();
}

// Unlike CarDie, this also destroys the thief and sends no mission report; without a running
// mission it does nothing.
void CarStats::CancelMission() {
    if (!missionStarted) return;
    if (uiMNG) uiMNG->ActivateDiactivateHpSlider(false);
    if (SceneObject* thief = Thief()) {
        if (auto* sphere = thief->GetComponent<SphereCollider>()) sphere->SetEnabled(true);
        world().Destroy(thief);
    }
    StopMissionCar();
}

void CarStats::StopMissionCar() {
    if (auto* traffic = GetComponent<TrafficCar>()) {
        traffic->StopCarmove();
        traffic->ResetWheelRotations();
        // With hasChecked set, a later information check on this car's driver is not reported to
        // the missions as a first one.
        traffic->hasChecked = true;
    }
    if (auto* equipment = GetComponent<PoliceCar>()) equipment->EnableSiren();
    carIsDead = true;
    missionStarted = false;
    carHP = carMaxHP;
}

// Called when the thief is arrested: the person goes, and the AI driver component is switched off
// but stays on the car.
void CarStats::RemoveCitizen() {
    if (SceneObject* thief = Thief())
        if (auto* record = thief->GetComponent<CitizenScript>()) record->RemoveCitizen();
    if (auto* traffic = GetComponent<TrafficCar>()) traffic->SetEnabled(false);
}

void CarStats::ActivateCarHpSlider() {
    if (!uiMNG) return;
    uiMNG->SetHpSlider(carMaxHP);
    uiMNG->ActivateDiactivateHpSlider(true);
}

void CarStats::IntroductoryCar() {
    carBuyed = true;
    // The flag covers a call made before Start, the two cancels a call made after it.
    wearStopped_ = true;
    CancelInvoke("GetDamageEngine");
    CancelInvoke("GetDamageSuspension");
}

void CarDamage::Awake() {
    if (!body) body = GetComponent<Rigidbody>();
}

void CarDamage::ExplodeCar() {
    if (body) body->AddForce(Vector3::up() * explosionForce, ForceMode::Impulse);
    SetCarDetails(false);
    exploded_ = true;
}

void CarDamage::SetCarDetails(bool state) {
    (void)state;
    // Doors and wheels may be unset, so each is tested before it is switched off.
    for (SceneObject* door : {leftDoor, rightDoor})
        if (door) door->SetActive(false);
    for (SceneObject* wheel : wheels) {
        if (!wheel) continue;
        if (auto* physics = wheel->GetComponent<WheelCollider>()) physics->SetEnabled(false);
        wheel->SetActive(false);
    }
}

/*
 * Turns hits into lost health and runs what follows once it is gone. A hit message is unpacked and
 * passed to the virtual TakeDamage, so the derived class decides what it costs. SimplePlayerHealth
 * keeps its own count and notices death in its drawing pass, while OfficerHealth forwards damage
 * to the kit and waits for OnKitDeath. Both set the inherited dead flag so that the death path
 * runs once.
 */
#include "core/health_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/audio_manager.h"
#include "platform/audio/audio.h"
#include "platform/kits/character_kit.h"
#include "platform/scene/camera.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

// ---------------------------------------------------------------- HealthManager

HealthManager::HealthManager() { ReceiveMessage("HitCallback", &HealthManager::HitCallback); }

void HealthManager::HitCallback(const DamageInfo& info) {
    TakeDamage(info.location, info.direction, info.damage, info.bodyPart, info.origin);
}

void HealthManager::TakeDamage(Vector3, Vector3, float, Collider*, SceneObject*) {}

// ---------------------------------------------------------------- SimplePlayerHealth

void SimplePlayerHealth::Awake() {
    // A previous death paused the listener.
    world().GetOrCreateSystem<AudioMixerSystem>().SetListenerPaused(false);
}

// Damage counts even without a canvas or marker template; only the marker is then skipped. Hits
// with no origin share id 0, and so one marker pointing straight ahead.
void SimplePlayerHealth::TakeDamage(Vector3, Vector3, float damage, Collider*, SceneObject* origin) {
    health -= damage;
    if (!hurtMarkerTemplate || !canvas) return;
    const std::uint64_t shooter = origin ? origin->id() : 0;
    float angle = 0.0f;
    if (origin) {
        const Vector3 to = transform().InverseTransformDirection(origin->transform.position() - transform().position());
        // A shooter to the right (x 1, z 0) gives 90, one to the left -90, one straight ahead 0.
        angle = std::atan2(to.x, to.z) * Mathf::Rad2Deg;
    }
    // The shooter's own marker, else a free or the faintest one.
    HurtMark* slot = &marks_[0];
    for (HurtMark& m : marks_) {
        // Strength is tested too, because an unused mark also carries shooter 0.
        if (m.strength > 0.0f && m.shooter == shooter) {
            slot = &m;
            break;
        }
        if (m.strength < slot->strength) slot = &m;
    }
    *slot = {shooter, angle, 1.0f};
}

void SimplePlayerHealth::Update() {
    // Raising the factor to the frame time keeps the fade independent of the frame rate: at 0.8, a
    // full mark is at 0.8 after one second and 0.64 after two.
    const float keep = std::pow(decayFactor, world().time.deltaTime);
    for (HurtMark& m : marks_) m.strength = m.strength < 0.01f ? 0.0f : m.strength * keep;
}

void SimplePlayerHealth::OnGUI() {
    if (health > 0.0f) {
        if (healthLabel) healthLabel->text = std::to_string(static_cast<int>(health));
        return;
    }
    if (dead) return;
    dead = true;
    StartSequence(DeathSequence());
}

Sequence SimplePlayerHealth::DeathSequence() {
    gameObject()->SendMessage("PlayerDead");
    co_await WaitSeconds(0.5);
    if (canvas) canvas->SetActive(false);
    world().GetOrCreateSystem<AudioMixerSystem>().SetListenerPaused(true);
    // Nothing drawn: the screen goes black.
    if (Camera* cam = Camera::Main(world())) cam->SetEnabled(false);
    co_await WaitSeconds(1.0);
    world().LoadScene(0);
}

// ---------------------------------------------------------------- OfficerHealth

void OfficerHealth::Awake() {
    if (!kitHealth) kitHealth = GetComponent<HealthController>();
    if (!hurtMarker) hurtMarker = GetComponent<HurtMarker>();
    if (kitHealth) dead = kitHealth->isDead();
}

void OfficerHealth::TakeDamage(Vector3, Vector3, float damage, Collider*, SceneObject*) {
    if (!kitHealth || dead) return;
    kitHealth->TakeDamage(damage);
    // Zero or negative damage still reaches the kit but shows no marker and plays no sound.
    if (damage <= 0.0f) return;
    if (hurtMarker) hurtMarker->Show();
    if (AudioManager::instance) AudioManager::instance->Play("BulletHit");
}

void OfficerHealth::OnKitDeath() {
    if (dead) return;
    // Set before the message goes out, so a repeated death event ends at the check above.
    dead = true;
    if (AudioManager::instance) AudioManager::instance->Play("BodyFall");
    gameObject()->SendMessage("PlayerDead");
}

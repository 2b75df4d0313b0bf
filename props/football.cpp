/*
 * Turns a ball entering a goal trigger into a goal: GatesScript calls RespawnBall, which counts
 * it, resets the ball and starts the Confetti sequence that runs on by itself for three seconds.
 */
#include "props/football.h"

#include "platform/physics/physics.h"
#include "platform/scene/render.h"
#include "platform/scene/sequence.h"

namespace {
void Grow(SceneObject* o) {
    // The growth is added, not multiplied: a scale of 1 becomes 2, then 3. A null object is
    // skipped.
    if (o) o->transform.SetLocalScale(o->transform.localScale() + Vector3{1, 1, 1});
}
}  // namespace

void MiniFootball::RespawnBall() {
    if (!ball) return;
    ++goals_;
    // Taken before the ball moves, or the confetti would burst over the middle of the pitch.
    const Vector3 at = ball->transform.position();
    for (SceneObject* c : {confetti_1, confetti_2})
        if (c) c->transform.SetPosition(at);
    StartSequence(Confetti());
    ball->transform.SetPosition(transform().position() + Vector3{0, 2, 0});
    if (auto* body = ball->GetComponent<Rigidbody>()) {
        // Without this the ball would carry the speed and spin of the shot to its new place.
        body->SetVelocity({});
        body->SetAngularVelocity({});
    }
    Grow(ball);
    // The bigger ball needs its bigger collider.
    if (auto* collider = ball->GetComponent<SphereCollider>()) collider->Refresh();
}

Sequence MiniFootball::Confetti() {
    for (SceneObject* c : {confetti_1, confetti_2}) {
        if (!c) continue;
        c->SetActive(true);
        if (auto* fx = c->GetComponent<ParticleSystem>()) fx->Play();
    }
    co_await WaitSeconds(kConfettiSeconds);
    for (SceneObject* c : {confetti_1, confetti_2}) {
        if (!c) continue;
        c->SetActive(false);
        // Growing after hiding keeps the jump in size out of sight; it shows from the next goal
        // on.
        Grow(c);
    }
}

void GatesScript::Awake() {
    if (!footballScript) footballScript = GetComponentInParent<MiniFootball>();
}

void GatesScript::OnTriggerEnter(Collider& other) {
    if (footballScript && other.CompareTag("Ball")) footballScript->RespawnBall();
}

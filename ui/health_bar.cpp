#include "ui/health_bar.h"

#include <algorithm>
#include <string>

#include "platform/kits/character_kit.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

void OfficerHealthBar::LateUpdate() {
    // Looked up by tag only when the one seen last is gone: the tag search walks every object each frame.
    SceneObject* officer = officerId_ ? world().FindById(officerId_) : nullptr;
    if (!officer || officer->isDestroyed() || !officer->activeInHierarchy() || officer->tag != "Player") {
        officer = world().FindWithTag("Player");
        officerId_ = officer ? officer->id() : 0;
    }
    const auto* health = officer ? officer->GetComponent<HealthController>() : nullptr;
    if (!health || health->maxHealth <= 0.0f) return;
    const float share = std::clamp(health->currentHealth / health->maxHealth, 0.0f, 1.0f);
    if (fill) {
        fill->fillAmount = share;
        fill->color = {1.0f - share * 0.8f, 0.2f + share * 0.65f, 0.15f, 0.95f};
    }
    // The text changes only when the number does.
    const int whole = static_cast<int>(health->currentHealth + 0.5f);
    if (label && whole != shown_) {
        shown_ = whole;
        label->text = std::to_string(whole);
    }
}

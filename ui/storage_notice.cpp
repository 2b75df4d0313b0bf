/*
 * Shows or hides the notice text as the preference store's writes fail or recover: Awake
 * subscribes and takes the current state once, after which the event drives Show until OnDestroy
 * unsubscribes.
 */
#include "ui/storage_notice.h"

#include <string>

#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/ui.h"

bool StorageNotice::shown() const { return noticeText && noticeText->gameObject()->activeSelf(); }

void StorageNotice::Awake() {
    if (noticeText) noticeText->text = std::string(kMessage);
    store_ = &world().prefs();
    store_->onWritesFailingChanged.Add(this, &StorageNotice::OnWritesFailingChanged);
    // A store that could not open its file fails from the start, and raises nothing.
    Show(store_->writesFailing());
}

void StorageNotice::OnDestroy() {
    if (store_) store_->onWritesFailingChanged.Remove(this, &StorageNotice::OnWritesFailingChanged);
    store_ = nullptr;
}

void StorageNotice::OnWritesFailingChanged(bool failing) { Show(failing); }

void StorageNotice::Show(bool failing) {
    if (!noticeText) return;
    // Tested before SetActive below, so the warning is logged when the notice appears and not on
    // each repeat.
    if (failing && !shown()) Log::Warning("Told the player: " + std::string(kMessage));
    noticeText->gameObject()->SetActive(failing);
}

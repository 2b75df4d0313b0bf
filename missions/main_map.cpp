/*
 * Fills the map's points with randomly drawn catalogue entries and drives the selection, start and
 * end of a mission from the map. SetRandomMissions writes missionList and missionsId in step, and
 * a point's id indexes both. SelectPoint moves currentPoint, which the side panel text and
 * StartNewMission read. missionIsStarted decides which button shows and whether hiding the map
 * forgets the selection, so it must be set before the map object is switched off.
 */
#include "missions/main_map.h"

#include <algorithm>

#include "core/game_manager.h"
#include "core/save_keys.h"
#include "missions/mission_manager.h"
#include "platform/base/log.h"
#include "platform/scene/animator.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"

namespace {
void Show(SceneObject* o, bool shown) {
    if (o) o->SetActive(shown);
}
}  // namespace

// ---------------------------------------------------------------- point

void MissionMapPoint::SelectPoint() {
    if (mainMap) mainMap->SelectPoint(this);
}

void MissionMapPoint::ActivateAnimations() {
    Show(firstAnim, true);
    Show(secondAnim, true);
    Show(selectedAnim, false);
    look_ = "idle";
}

// Gives the point its selected look; DeactivatePoint is the one that hides all three looks.
void MissionMapPoint::DeactivateAnimations() {
    Show(firstAnim, false);
    Show(secondAnim, false);
    Show(selectedAnim, true);
    look_ = "selected";
}

void MissionMapPoint::DeactivatePoint() {
    Show(firstAnim, false);
    Show(secondAnim, false);
    Show(selectedAnim, false);
    look_ = "off";
}

// ---------------------------------------------------------------- map

void MainMap::Awake() {
    if (!anim) anim = GetComponent<Animator>();
    Show(rightPanel, false);
    Seed();
}

// Takes effect once however often it is called: SetRandomMissions also calls it, so the draws are
// seeded even if a refill comes before Awake.
void MainMap::Seed() {
    if (seeded_) return;
    seeded_ = true;
    random_.Seed(world().options().seed * 2654435761u + 17u);
}

void MainMap::Start() {
    Show(startMissionButton, true);
    Show(cancelMissionButton, false);
    // A list filled before Start is kept as it is.
    if (missionList.empty()) SetRandomMissions();
}

bool MainMap::RidesBike() const {
    return GM && (GM->inMotorcycle || GM->currentFollower == GameManager::FollowType::Motorcycle);
}

// Redraws until the entry suits the rider. The catalogue must hold at least one such entry when
// bike is true, or the loop would not end; SetRandomMissions makes sure of it by drawing for no
// more points than there are drawable entries.
int MainMap::Draw(int count, bool bike) {
    int index = random_.Range(0, count);
    while (bike && NeedsPoliceCar(index)) index = random_.Range(0, count);
    return index;
}

void MainMap::SetRandomMissions() {
    Seed();
    ClearMissionsList();
    // The old entries are already gone here, so without a catalogue the points stay empty and
    // SelectPoint ignores them.
    if (!missionMNG || missionMNG->missionsList.empty()) return;
    const auto& catalogue = missionMNG->missionsList;
    const int count = static_cast<int>(catalogue.size());
    const bool bike = RidesBike();
    // More points than entries that may be drawn would redraw for ever: the extra points stay empty.
    int drawable = count;
    if (bike)
        for (int i = 0; i < count; ++i) drawable -= NeedsPoliceCar(i) ? 1 : 0;
    // With 23 entries and a motorcycle, three are excluded and 20 can be drawn: 25 points would
    // get 20 entries and leave five empty.
    const size_t filled = std::min(missionMapPoints.size(), static_cast<size_t>(std::max(drawable, 0)));
    if (filled < missionMapPoints.size())
        Log::Error("MainMap: " + std::to_string(missionMapPoints.size()) + " map points but only " +
                   std::to_string(drawable) + " missions to offer");
    for (size_t p = 0; p < filled; ++p) {
        int index = Draw(count, bike);
        while (std::find(missionsId.begin(), missionsId.end(), index) != missionsId.end()) index = Draw(count, bike);
        missionList.push_back(catalogue[static_cast<size_t>(index)]);
        missionsId.push_back(index);
    }
    // A new officer learns the stop first: until the third tutorial task is done, the first point offers
    // the next one ("CurrentMission" holds the last mission completed).
    const int tutorial = NextTutorialTask();
    if (tutorial >= 0 && tutorial < count && !missionsId.empty()) {
        missionList[0] = catalogue[static_cast<size_t>(tutorial)];
        missionsId[0] = tutorial;
    }
    // Comes after the tutorial so that the test mission wins the first point.
    if (missionMNG->testMode && !missionsId.empty() && missionMNG->testMission >= 0 &&
        missionMNG->testMission < count) {
        missionList[0] = catalogue[static_cast<size_t>(missionMNG->testMission)];
        missionsId[0] = missionMNG->testMission;
    }
}

// Without a saved key the answer is 0; a last mission of 0 gives 1, 1 gives 2, and 2 or more gives
// -1.
int MainMap::NextTutorialTask() {
    if (!PlayerPrefs::HasKey(SaveKeys::CurrentMission)) return 0;
    const int last = PlayerPrefs::GetInt(SaveKeys::CurrentMission);
    return last >= 0 && last < kTutorialTasks - 1 ? last + 1 : -1;
}

void MainMap::ClearMissionsList() {
    if (missionList.empty()) return;
    missionList.clear();
    missionsId.clear();
}

// Three cases: with nothing selected the panel opens, the selected point tapped again closes it,
// and another point moves the selection while the panel stays open.
void MainMap::SelectPoint(MissionMapPoint* point) {
    if (missionIsStarted || !point) return;
    if (point->id < 0 || static_cast<size_t>(point->id) >= missionList.size()) return;  // an empty point
    Show(rightPanel, true);
    if (!currentPoint) {
        currentPoint = previousPoint = point;
        point->DeactivateAnimations();
        UpdateMissionsUI();
        if (anim) anim->SetTrigger("openTrigger");
    } else if (currentPoint == point) {
        point->ActivateAnimations();
        currentPoint = nullptr;
        if (anim) anim->SetTrigger("closeTrigger");
        // The side panel's closing animation ends hidden.
        Show(rightPanel, false);
    } else {
        previousPoint = currentPoint;
        previousPoint->ActivateAnimations();
        currentPoint = point;
        point->DeactivateAnimations();
        UpdateMissionsUI();
    }
}

void MainMap::UpdateMissionsUI() {
    // Without a valid selection the panel keeps its old text.
    if (!currentPoint || currentPoint->id < 0 || static_cast<size_t>(currentPoint->id) >= missionList.size()) return;
    const Mission& m = missionList[static_cast<size_t>(currentPoint->id)];
    if (missionName) missionName->text = m.header;
    if (missionDescription) missionDescription->text = m.missionDescription;
    if (rewardAmount) rewardAmount->text = std::to_string(m.money);
    if (expAmount) expAmount->text = "+" + std::to_string(m.exp) + " EXP";
}

int MainMap::SelectedMission() const {
    if (!currentPoint || currentPoint->id < 0 || static_cast<size_t>(currentPoint->id) >= missionsId.size()) return -1;
    return missionsId[static_cast<size_t>(currentPoint->id)];
}

void MainMap::StartNewMission() {
    const int index = SelectedMission();
    // The start button is only of use after a selection.
    if (index < 0 || !missionMNG) return;
    missionMNG->currentMission = index;
    missionMNG->StartMission();
    // Must be true before the object is switched off: OnDisable then returns early and keeps
    // currentPoint for the running mission.
    missionIsStarted = true;
    gameObject()->SetActive(false);
}

// Keeps the drawn entries and the selection, unlike MissionDone, which draws afresh.
void MainMap::CancelMission() {
    Show(cancelMissionButton, false);
    Show(startMissionButton, true);
    missionIsStarted = false;
}

void MainMap::MissionDone() {
    Show(rightPanel, false);
    Show(cancelMissionButton, false);
    Show(startMissionButton, true);
    missionIsStarted = false;
    if (currentPoint) currentPoint->ActivateAnimations();
    // The selection is dropped before the refill, as its entry is about to be replaced.
    currentPoint = nullptr;
    SetRandomMissions();
    UpdateMissionsUI();
}

void MainMap::OpenFirstMission() {
    if (!missionIsStarted && !missionMapPoints.empty()) SelectPoint(missionMapPoints.front());
}

void MainMap::OnAllPoints() {
    for (MissionMapPoint* p : missionMapPoints)
        if (p) p->ActivateAnimations();
}

void MainMap::OffAllPoints() {
    for (MissionMapPoint* p : missionMapPoints)
        if (p) p->DeactivatePoint();
}

void MainMap::OnEnable() {
    if (missionIsStarted) {
        Show(startMissionButton, false);
        Show(cancelMissionButton, true);
        if (anim) anim->SetBool("isOpen", true);
    } else {
        if (anim) anim->SetBool("isOpen", false);
        Show(startMissionButton, true);
        OnAllPoints();
        // A point stays selected only while the map is open; opening again shows its look.
        if (currentPoint) currentPoint->DeactivateAnimations();
    }
}

// Hiding an idle map drops the selection, so it opens with nothing chosen; during a mission the
// selection stays.
void MainMap::OnDisable() {
    if (missionIsStarted) {
        if (anim) anim->SetBool("isOpen", true);
        return;
    }
    if (anim) anim->SetBool("isOpen", false);
    OffAllPoints();
    currentPoint = nullptr;
    Show(rightPanel, false);
}

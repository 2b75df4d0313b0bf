#include "content/content.h"

#include "content/city_scene.h"
#include "content/sound_table.h"
#include "core/audio_manager.h"
#include "core/fade_manager.h"
#include "core/pool_manager.h"
#include "core/game_events.h"
#include "core/scene_management.h"
#include "core/state_report.h"
#include "core/timer_manager.h"
#include "platform/animator.h"
#include "platform/loading_screen.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "missions/mission_stats.h"
#include "platform/audio.h"
#include "progression/money_manager.h"

namespace {
// A shown text widget under parent.
Text* AddText(World& w, Transform* parent, const char* name, const char* text) {
    SceneObject* o = w.CreateObject(name, parent);
    Text* t = o->AddComponent<Text>();
    t->text = text;
    return t;
}

LoadingScreen* AddLoadingScreen(World& w, const char* loadOnStart = "") {
    SceneObject* screen = w.CreateObject("LoadingScreen");
    auto* loading = screen->AddComponent<LoadingScreen>();
    loading->loadOnStart = loadOnStart;
    loading->panel = w.CreateObject("LoadingPanel", &screen->transform);
    AddText(w, &loading->panel->transform, "LoadingText", "Loading...");
    loading->panel->SetActive(loading->loadOnStart.empty() ? false : true);
    return loading;
}

void AddWallet(World& w, Transform* parent) {
    auto* wallet = w.CreateObject("Wallet", parent)->AddComponent<MoneyManager>();
    wallet->moneyText = AddText(w, &wallet->gameObject()->transform, "MoneyText", "0");
}

// Every scene has its sound manager on an object of its own (a second one removes its object).
void AddAudio(World& w) {
    auto* audio = w.CreateObject("AudioManager")->AddComponent<AudioManager>();
    LoadSoundTable(audio->sounds);
}

// The start-up scene hands over to the menu through its own loading screen.
void BuildFirstScene(World& w) {
    AddAudio(w);
    AddLoadingScreen(w, "Menu");
}

void BuildMenu(World& w) {
    AddAudio(w);
    SceneObject* menu = w.CreateObject("MenuManager");
    menu->AddComponent<SceneManagement>()->screenManager = AddLoadingScreen(w);
    AddText(w, &menu->transform, "Title", "Police Patrol");
    AddWallet(w, &menu->transform);
}

void BuildGarage(World& w) {
    AddAudio(w);
    SceneObject* garage = w.CreateObject("GarageUI");
    garage->AddComponent<SceneManagement>()->screenManager = AddLoadingScreen(w);
    AddText(w, &garage->transform, "Title", "Garage");
    AddWallet(w, &garage->transform);
}

void BuildCity(World& w) {
    AddAudio(w);
    BuildCityWorld(w, CityLayoutFor(w));
    SceneObject* core = w.CreateObject("GameCore");
    core->AddComponent<SceneManagement>()->screenManager = AddLoadingScreen(w);
    core->AddComponent<GameEvents>();
    auto* timer = core->AddComponent<TimerManager>();
    timer->timerUI = w.CreateObject("TimerUI", &core->transform);
    timer->timerText = AddText(w, &timer->timerUI->transform, "TimerText", "");
    timer->timerUI->SetActive(false);

    SceneObject* fade = w.CreateObject("Fade");
    fade->AddComponent<Animator>();
    fade->AddComponent<FadeManager>();
}

void RegisterSections() {
    StateReport::AddSection("pools", DescribePools);
    StateReport::AddSection("missionStats", [](World&) { return DescribeMissionStats(); });
    StateReport::AddSection("audio", DescribeAudio);
    StateReport::AddSection("loading", [](World& w) {
        Value v = Value::MakeObject();
        if (auto* screen = w.FindObjectOfType<LoadingScreen>()) {
            v.Set("isLoading", screen->isLoading());
            v.Set("target", screen->target());
            v.Set("progress", screen->progress());
        }
        return v;
    });
    StateReport::AddSection("timer", [](World& w) {
        Value v = Value::MakeObject();
        if (auto* timer = w.FindObjectOfType<TimerManager>()) {
            v.Set("timerOn", timer->timerOn);
            v.Set("currentTime", timer->currentTime);
            v.Set("text", timer->timerText ? Value(timer->timerText->text) : Value());
            v.Set("shown", timer->timerUI && timer->timerUI->activeInHierarchy());
        }
        return v;
    });
}
}  // namespace

void RegisterContent(World& world) {
    world.RegisterScene("FirstScene", 0, BuildFirstScene);
    world.RegisterScene("Menu", 1, BuildMenu);
    world.RegisterScene("garage", 2, BuildGarage);
    world.RegisterScene("GameScene", 3, BuildCity);
    RegisterCoreReportSections();
    RegisterSections();
}

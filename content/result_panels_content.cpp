/*
 * Builds the reward, loss and respawn panels and two "no video" messages once, hidden, on a canvas
 * of their own. The small helpers create the widgets; BuildResultPanels stores the ones UIManager
 * has to fill or switch in its fields and connects the buttons' clicks to its methods. From then
 * on UIManager drives the panels through those pointers. Build order matters, because a later
 * sibling lies over an earlier one.
 */
#include "content/result_panels_content.h"

#include "content/widgets.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "ui/ui_manager.h"

namespace {
// A null parent makes a root object, which is how the canvas itself is created.
SceneObject* Node(World& w, SceneObject* parent, const char* name) {
    return w.CreateObject(name, parent ? &parent->transform : nullptr);
}

// A full-screen dimmed backdrop that swallows the pointer, hidden until its panel opens.
SceneObject* Backdrop(World& w, SceneObject* parent, const char* name) {
    SceneObject* o = Node(w, parent, name);
    auto* image = o->AddComponent<Image>();
    // Anchors in opposite corners with a zero sizeDelta stretch the image to its parent's full
    // size at any resolution.
    image->anchorMin = {0, 0};
    image->anchorMax = {1, 1};
    image->sizeDelta = {0, 0};
    image->color = {0, 0, 0, 0.7f};
    // The panel is inactive before its children are added, so a search below it has to include
    // inactive objects.
    o->SetActive(false);
    return o;
}

Text* Label(World& w, SceneObject* parent, const char* name, const char* text, Vector2 position, int size = 28) {
    auto* t = Node(w, parent, name)->AddComponent<Text>();
    t->text = text;
    t->anchoredPosition = position;
    t->sizeDelta = {600, 50};
    t->fontSize = size;
    t->color = {1, 1, 1, 1};
    // Text must not take the pointer: the 600 wide wait texts are built after the narrower buttons
    // they share a place with and would otherwise catch their clicks.
    t->raycastTarget = false;
    return t;
}

Button* Press(World& w, SceneObject* parent, const char* name, const char* label, Vector2 position,
              Vector2 size = {260, 60}) {
    // Anchored to the parent's centre, so position is an offset from the middle of the panel, with
    // positive y upwards.
    return GreyButton(w, parent, name, label, {0.5f, 0.5f}, position, size);
}

// A small tick box that replaces an offer once it was taken.
SceneObject* Mark(World& w, SceneObject* parent, const char* name, Vector2 position) {
    SceneObject* o = Node(w, parent, name);
    auto* image = o->AddComponent<Image>();
    image->anchoredPosition = position;
    // Equal to the default size of Press, so a mark put at an offer's position covers that button
    // exactly. Change both together.
    image->sizeDelta = {260, 60};
    image->color = {0.2f, 0.7f, 0.3f, 1};
    o->SetActive(false);
    return o;
}

// "No video ready" with its own close button.
SceneObject* NoVideoMessage(World& w, SceneObject* parent, const char* name, Button*& close) {
    SceneObject* o = Backdrop(w, parent, name);
    Label(w, o, "Message", "No video is ready. Try again later.", {0, 40});
    close = Press(w, o, "OkButton", "OK", {0, -40}, {160, 60});
    return o;
}
}  // namespace

void BuildResultPanels(World& w, UIManager* ui, SceneObject* hud) {
    // An existing canvas group on the HUD is reused, and one is added only when there is none, so
    // controlPanel is set either way. Both ui and hud must be non-null.
    ui->controlPanel = hud->GetComponent<CanvasGroup>();
    if (!ui->controlPanel) ui->controlPanel = hud->AddComponent<CanvasGroup>();

    SceneObject* root = Node(w, nullptr, "ResultCanvas");
    auto* canvas = root->AddComponent<Canvas>();
    // The positions and sizes below are in units of this 1280 by 720 layout: y runs from 360 at
    // the top to -360 at the bottom, so a title at 260 sits 100 below the upper edge. The match of
    // 0.5 weighs width and height equally when scaling.
    canvas->referenceResolution = {1280, 720};
    canvas->matchWidthOrHeight = 0.5f;
    canvas->sortingOrder = 10;
    root->AddComponent<Widget>();

    // Reward panel.
    SceneObject* arrest = Backdrop(w, root, "ArrestPanel");
    ui->arrestPanel = arrest;
    // Texts created empty here are placeholders for values known only when the panel opens; fixed
    // captions such as "YOU GET" are not handed to ui.
    ui->arrestText = Label(w, arrest, "Title", "", {0, 260}, 40);
    ui->arrestCashText = Label(w, arrest, "DoubledCash", "", {-200, 180});
    ui->arrestExpText = Label(w, arrest, "DoubledExp", "", {200, 180});
    Label(w, arrest, "TotalsCaption", "YOU GET", {0, 110});
    ui->arrestTotalMoneyText = Label(w, arrest, "TotalMoney", "", {-200, 60});
    ui->arrestTotalExpText = Label(w, arrest, "TotalExp", "", {200, 60});
    Button* doubleMoney = Press(w, arrest, "DoubleMoneyButton", "", {-200, -30});
    Button* doubleExp = Press(w, arrest, "DoubleExperienceButton", "", {200, -30});
    ui->firstDoubleMoneyButton = doubleMoney->gameObject();
    ui->secondDoubleEperienceButton = doubleExp->gameObject();
    // The amount is written on the button's own label, so the label is looked up below the button.
    // The true includes inactive objects, needed because the panel is already hidden.
    ui->arrestCahDoubleValueOnButton = doubleMoney->gameObject()->GetComponentInChildren<Text>(true);
    ui->arrestExpDoubleValueOnButton = doubleExp->gameObject()->GetComponentInChildren<Text>(true);
    // Each mark shares its button's position, ready to take its place once that reward is doubled.
    ui->doubleMoneyDoubledImage = Mark(w, arrest, "MoneyDoubled", {-200, -30});
    ui->doubleExperienceDoubledImage = Mark(w, arrest, "ExperienceDoubled", {200, -30});
    Button* collect = Press(w, arrest, "ContinueButton", "CONTINUE", {0, -130});
    Button* noThanks = Press(w, arrest, "NoThanksButton", "NO, THANKS", {0, -210}, {200, 50});
    ui->continueAfterDoubleRewardButton = collect->gameObject();
    ui->continueWithoutDoubleRewardButton = noThanks->gameObject();
    // Lies on the same spot as the "NO, THANKS" button, so the two are meant to be shown in turn,
    // not together.
    ui->waitText = Label(w, arrest, "WaitText", "", {0, -210}, 22);
    doubleMoney->onClick.Add(ui, &UIManager::DoubleMyRewardMoney);
    doubleExp->onClick.Add(ui, &UIManager::DoubleMyRewardExpirience);
    // Both continue buttons resume the game; only the way back credits what no video did.
    collect->onClick.Add(ui, &UIManager::BackToGame);
    noThanks->onClick.Add(ui, &UIManager::BackToGame);
    Button* adOk = nullptr;
    // A child of the canvas rather than of the reward panel, so it has its own active state. Built
    // after that panel, it lies over it, but under the loss and respawn panels that follow.
    ui->advertisingPanel = NoVideoMessage(w, root, "AdvertisingPanel", adOk);
    adOk->onClick.Add(ui, &UIManager::AdvertisingPanelOff);

    // Loss panel.
    SceneObject* lose = Backdrop(w, root, "LoseMoneyPanel");
    ui->loseMoneyPanel = lose;
    Label(w, lose, "Title", "LEGALLY PARKED CAR TOWED", {0, 260}, 40);
    ui->moneyToLose = Label(w, lose, "MoneyToLose", "", {-200, 150});
    ui->expToLose = Label(w, lose, "ExpToLose", "", {200, 150});
    Button* saveMoney = Press(w, lose, "SaveMoneyButton", "KEEP MONEY (VIDEO)", {-200, 60});
    Button* saveExp = Press(w, lose, "SaveExpButton", "KEEP EXP (VIDEO)", {200, 60});
    ui->saveMoneyButton = saveMoney->gameObject();
    ui->saveExpButton = saveExp->gameObject();
    // As in the reward panel, the marks cover the two video buttons, one for money and one for
    // experience, which can be saved separately.
    ui->savedMoneyBox = Mark(w, lose, "SavedMoney", {-200, 60});
    ui->savedExpBox = Mark(w, lose, "SavedExp", {200, 60});
    Button* loseContinue = Press(w, lose, "ContinueButton", "CONTINUE", {0, -100});
    Button* loseAnyway = Press(w, lose, "AcceptLossButton", "ACCEPT LOSS", {0, -180}, {200, 50});
    ui->continueAfterDoubleSaved = loseContinue->gameObject();
    ui->continueWithLose = loseAnyway->gameObject();
    ui->waitText_ToLose = Label(w, lose, "WaitText", "", {0, -180}, 22);
    saveMoney->onClick.Add(ui, &UIManager::SaveMoney);
    saveExp->onClick.Add(ui, &UIManager::SaveExp);
    // Both buttons lead to the same method, so the click does not tell it what was saved; that has
    // to be known from state kept elsewhere.
    loseContinue->onClick.Add(ui, &UIManager::ExitEvacuatePanel);
    loseAnyway->onClick.Add(ui, &UIManager::ExitEvacuatePanel);

    // Respawn panel: the game goes on behind it.
    SceneObject* respawn = Backdrop(w, root, "RespawnPanel");
    ui->respawnPanel = respawn;
    Label(w, respawn, "Title", "YOU ARE DOWN", {0, 200}, 40);
    Button* here = Press(w, respawn, "RespawnHereButton", "RESPAWN HERE (VIDEO)", {0, 40}, {320, 60});
    Button* atStart = Press(w, respawn, "RespawnButton", "RESPAWN AT STATION", {0, -60}, {320, 60});
    // Only the station button is handed to ui, since the wait text below shares its place; the
    // video button has no field and stays as built.
    ui->continueButton_Respawn = atStart->gameObject();
    ui->waitText_Respawn = Label(w, respawn, "WaitText", "", {0, -60}, 22);
    here->onClick.Add(ui, &UIManager::RespawnWithSavedPos);
    atStart->onClick.Add(ui, &UIManager::RespawnStandardPos);

    // Built last so it lies over the loss and respawn panels that share it.
    Button* loseOk = nullptr;
    ui->adsIsNotRdyInLose = NoVideoMessage(w, root, "AdsNotReady", loseOk);
    loseOk->onClick.Add(ui, &UIManager::AdsOffLose);
}

#pragma once
// The wallet: shows the balance and changes it. The store holds the balance; totalMoney only caches it.
#include "platform/scene/scene.h"

class Text;

class MoneyManager : public Component {
public:
    Text* moneyText = nullptr;           ///< scene data; may be unset, then nothing is shown
    int totalMoney = 0;                  ///< the balance as last read or written here
    SceneObject* loadPanel = nullptr;    ///< scene data, not used by the wallet
    SceneObject* garageUI = nullptr;     ///< scene data, not used by the wallet
    SceneObject* menuManager = nullptr;  ///< scene data, not used by the wallet

    void UpdateMoneyUI();
    void AddCoins(int amount);
    // Callers check the balance first; the wallet does not refuse.
    void BuyFunction(int coast);
    void GetFreeCoins();

private:
    void Awake() override { UpdateMoneyUI(); }
    void Show();
};

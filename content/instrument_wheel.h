#pragma once
// The instrument wheel on the on-foot play screen, its key and button, and the officer's hand models.
class World;
class SceneObject;
class UIManager;

// The wheel under the on-foot panel, with the button that opens and closes it (also the I key).
void BuildInstrumentWheel(World& world, UIManager* ui, SceneObject* hud);
// Gives the officer its hands: the instruments set under the hand, the chosen one shown.
void AddOfficerInventory(World& world, SceneObject* officer, bool female);
// "Instruments/Instruments_Male" and "Instruments/Instruments_Female".
void RegisterInstrumentTemplates(World& world);

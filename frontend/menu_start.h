#pragma once
// Enter or Space on the menu: the same way into the city as a click on the menu's play button.
class World;

// Clicks the first shown, interactable button whose object is named like a play or start button; without
// one, loads the city scene ("GameScene"). False when neither exists.
bool StartCityFromMenu(World& world);

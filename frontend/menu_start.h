#pragma once
// Leaving a screen the way Enter would: the screen's own primary action, whatever the content made it do.
class World;

// Clicks the shown, interactable button marked as its screen's primary action. False, with one warning,
// when the screen has none.
bool PressPrimaryAction(World& world);

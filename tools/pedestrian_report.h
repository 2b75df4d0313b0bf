#pragma once
// The state report's `pedestrians` section: the pooled walkers, what each does, where it waits.

// Adds the section; called by RegisterTools.
void RegisterPedestrianSection();

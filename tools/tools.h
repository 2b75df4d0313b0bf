#pragma once
// Registers what drives and inspects the game: every section of the state report, the console's
// enforcement verbs and object words, and the traffic watch the city's traffic manager carries.
// Call it once content/ is registered; calling it again replaces the same entries.
void RegisterTools();

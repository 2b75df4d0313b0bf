#pragma once
// The console's tap and click commands, the object words of the enforcement scripts ("reported",
// "pulled-over", ...) and the `interaction` report section.
void RegisterEnforcementConsole();

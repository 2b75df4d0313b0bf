#pragma once
// The executable's entry: flags, the choice of presenter, the console.
int RunApp(int argc, char** argv);

#pragma once
// Where the running program lives, for the files installed beside it.
#include <string>

// The folder of the running executable; empty when the system cannot say.
std::string ExecutableFolder();

#pragma once
// The program's own folder and the user's folders that the program writes into.

#include <string>

// The folder of the running program, without a trailing "/".
std::string ProgramDirectory();

#pragma once

// The start-up order: Catalogue, its release at exit, the skin library, the login window, the
// message loop, then the end of the process with code 0. Never returns.
[[noreturn]] void ProgramEntry();

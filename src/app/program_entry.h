#pragma once

// The start-up order: the Catalogue, its release at exit, the skin library's installation, the
// built-in window layouts, the login window, the message loop, then the end of the process with
// code 0. Never returns.
[[noreturn]] void ProgramEntry();

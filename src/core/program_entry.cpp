/*
 * Sets up the Catalogue and its release, then runs the login window's message loop.
 */
#include "core/program_entry.h"

#include "accounts/login_window.h"
#include "core/catalogue.h"
#include "platform/program.h"
#include "platform/toolkit.h"

void ProgramEntry() {
    InitCatalogue();
    RegisterExitRoutine(FreeCatalogue);
    LoadFirstWindow(LoginWindow);
    RunMessageLoop();
    ExitProgram(0);
}

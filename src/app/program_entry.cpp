/*
 * Performs start-up in a fixed order, then runs the message loop.
 */
#include "app/program_entry.h"

#include "accounts/login_window_units.h"
#include "app/window_layouts.h"
#include "core/catalogue.h"
#include "platform/program.h"
#include "platform/toolkit.h"
#include "skins/skin_library_binding.h"

void ProgramEntry() {
    InitCatalogue();
    RegisterExitRoutine(FreeCatalogue);
    InstallSkinLibrary();
    // The layouts must be registered before LoadFirstWindow, which finds the login window by its
    // reference.
    RegisterBuiltInWindowLayouts();
    LoadFirstWindow(LoginWindow);
    RunMessageLoop();
    ExitProgram(0);
}

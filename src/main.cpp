/*
 * Starts the program through ProgramEntry, which ends the process itself.
 */
#include "core/program_entry.h"

int main() {
    ProgramEntry();
}

/*
 * Process entry point: hands all start-up and the run to ProgramEntry, which never returns.
 */
#include "app/program_entry.h"

int main() {
    ProgramEntry();
}

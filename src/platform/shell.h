#pragma once
// Handing an address to the desktop.

#include <string>

// Opens the http or https address in the user's default web browser; the address goes to the
// browser as one argument, never through a shell or a command line of the program's making. Whether
// the browser was started; false, starting nothing, for an address of any other scheme.
bool OpenInBrowser(const std::string& address);

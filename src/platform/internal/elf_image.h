#pragma once
// What a file must be before the dynamic loader is given it: a whole shared object for this machine.

#include <string>
#include <string_view>

// Why the bytes are not a shared object that this process could load, or not all of one: another
// format, class, byte order, version or machine than the running program's, no ET_DYN, or headers,
// segments or sections that end beyond the bytes (a file cut short). The empty text when they are
// one. The loader maps segments straight from the file and touching a page beyond its end kills the
// process, so everything the headers place in the file has to lie within it. Reads only the bytes
// given, never past them.
std::string ElfImageFault(std::string_view bytes);

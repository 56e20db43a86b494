#pragma once
// The data compiled into the program: window layouts, pictures, skins and the skin library's image.

#include <string>
#include <string_view>

// The bytes of the compiled-in resource at the path ("/chenglan/skins/…"); empty when the program
// carries none there. The view stays valid until the process ends. Any thread; never throws.
std::string_view BuiltInResource(const std::string& path) noexcept;

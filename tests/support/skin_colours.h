#pragma once
// The colours a skin file gives, read from the style sheet that follows its ".LSK", for tests that
// compare them with what the widgets draw.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace skin_colours {

// The selector of the rule that colours windows and dialogs in every built-in skin.
inline constexpr std::string_view WindowRule = "window, dialog, messagedialog";

// The colour (0x00BBGGRR) that the skin's rule with exactly this selector gives the property; -1 when
// the skin has no such rule or the rule no such "#rrggbb" property.
inline std::int64_t RuleColour(std::string_view skin, std::string_view selector,
                               std::string_view property = "background-color") {
    const std::string head = "\n" + std::string(selector) + " {\n";
    const std::size_t rule = skin.find(head);
    if (rule == std::string_view::npos) return -1;
    const std::string_view body = skin.substr(rule + head.size(), skin.find('}', rule) - rule - head.size());
    const std::string name = "    " + std::string(property) + ": #";
    const std::size_t at = body.find(name);
    if (at == std::string_view::npos || at + name.size() + 6 > body.size()) return -1;
    const std::string hex(body.substr(at + name.size(), 6));
    char* end = nullptr;
    const long rgb = std::strtol(hex.c_str(), &end, 16);
    if (end != hex.c_str() + 6) return -1;
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

}  // namespace skin_colours

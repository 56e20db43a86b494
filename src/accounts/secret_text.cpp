/*
 * Zeroes text through volatile writes, then clears it; SecretText wipes its source on construction
 * and its own copy on destruction.
 */
#include "accounts/secret_text.h"

void WipeText(std::string& text) {
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[i] = 0;
    }
    text.clear();
}

SecretText::SecretText(std::string&& text) : m_text(text) {
    WipeText(text);
}

SecretText::~SecretText() {
    WipeText(m_text);
}

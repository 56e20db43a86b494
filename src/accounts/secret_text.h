#pragma once
// Texts that hold what the user typed into the login and registration boxes (the password, and the
// request addresses that carry it). Such a text is never logged, printed or stored; it lives only as
// long as the request needs it and is overwritten before its memory is given back, so nothing of
// the boxes' contents stays in the program's memory after the request. The edit boxes keep their own
// contents (the toolkit's password box clears its memory when it changes).

#include <string>
#include <string_view>

// Overwrites every byte of the text in a way the compiler may not leave out, then empties it.
void WipeText(std::string& text);

// Owns one secret text and wipes it when it goes. Neither copied nor moved, so no second copy is
// left behind unwiped.
class SecretText {
public:
    // Takes a copy of the text and wipes the text it was given.
    explicit SecretText(std::string&& text);
    ~SecretText();
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    // The text, valid while this owner lives.
    std::string_view View() const { return m_text; }

private:
    std::string m_text;
};

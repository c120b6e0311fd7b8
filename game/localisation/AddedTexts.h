#pragma once
// Texts the game adds beside the UI text table: the word card's share text, the toasts, the link
// pop-up and the progress captions, in English and Thai, switched by the saved language like the
// rest of the interface. "{n}" in a text stands for a number.
#include <string>

namespace eng {
class Label;
}

namespace AddedTexts {

// The key's text in the saved language, with every "{n}" replaced by `n`; the empty text for an
// unknown key (logged).
std::string Get(const std::string& key, long long n = 0);
// The saved language's font and spacing (as the UI text table applies them), then the text.
void Apply(const std::string& key, eng::Label* label, long long n = 0);

}  // namespace AddedTexts

#pragma once
// One quiz entry: the picture to show, its kana answer, and which script the answer is written in.
#include <string>

struct Word {
  // Resource path of the picture without extension: "Quizs/<folder>/<picture>".
  std::string _Image;
  // The answer; each 16-bit code unit is one letter, one answer slot and one letter tile.
  std::u16string _Answer;
  // True: hiragana, wrong letters come from Const::HIRAGANA; false: katakana, from KATAKANA.
  bool _IsHiragana = false;
};

#pragma once
// One row of the UI text table: its lookup key and its English and Thai texts (UTF-8, as labels
// store them).
#include <string>

struct Language {
  std::string _Key;
  std::string _EN;
  std::string _TH;
};

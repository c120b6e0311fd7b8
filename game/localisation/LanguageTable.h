#pragma once
// The language data files (game/localisation/languages/<code>.tsv) as the build turns them into
// tables: tools/make_tables.py writes the definition of LanguageTables() into the build folder, so
// a new data file adds its language with no code change. Read them through Locale.
#include <cstdint>
#include <span>
#include <string_view>

// One text of a language: its key (a KeyLanguage or KeyText constant, or "word.<folder>/<picture>"
// for a quiz word's meaning) and its UTF-8 text, line breaks as '\n'.
struct TextRow {
  std::string_view key;
  std::string_view text;
};

// One language file: its headers and its rows in file order.
struct LanguageTable {
  std::string_view code;  // "en", the file's name
  int32_t value;          // what KEY_LANGUAGE stores for it
  std::string_view name;  // the language named in itself ("ไทย")
  std::string_view face;  // the font chain its labels use
  float lineSpacing;      // its labels' line spacing; 1.0 leaves the layout's own
  std::span<const TextRow> rows;
};

// Every language, in ascending value order. The build guarantees unique codes and values, an
// English table ("en"), unique keys within a table and the English placeholders in every text;
// that every table has exactly English's keys is for the tests to hold.
std::span<const LanguageTable> LanguageTables();

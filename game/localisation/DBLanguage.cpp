#include "game/localisation/DBLanguage.h"

#include <cassert>

#include "engine/Log.h"
#include "engine/Ui.h"
#include "game/localisation/Locale.h"

DBLanguage::DBLanguage() {
  // The table's keys are the language files' "key_" rows (the KeyLanguage constants).
  _DB = Language::RowsWithPrefix("key_");
  for (size_t i = 0; i < _DB.size(); ++i) {
    bool added = _DBLanguage.emplace(_DB[i]._Key, i).second;
    assert(added && "DBLanguage: two rows share a key; every key must be unique");
    (void)added;
  }
}

bool DBLanguage::Has(const std::string& key) const {
  return _DBLanguage.find(key) != _DBLanguage.end();
}

void DBLanguage::SetFont(eng::Label* txt) {
  assert(txt && "DBLanguage::SetFont needs a label: check the template has this text object");
  Locale::ApplyFace(txt);
}

void DBLanguage::SetLanguage(const std::string& key, eng::Label* txt) {
  assert(txt && "DBLanguage::SetLanguage needs a label: check the template has this text object");
  SetFont(txt);
  const std::string_view* text = Has(key) ? Locale::Text(key) : nullptr;
  if (!text) {
    eng::Log::Info("No key " + key);
    return;
  }
  txt->text = std::string(*text);
}

std::string DBLanguage::GetLanguage(const std::string& key) {
  const std::string_view* text = Has(key) ? Locale::Text(key) : nullptr;
  return text ? std::string(*text) : std::string();
}

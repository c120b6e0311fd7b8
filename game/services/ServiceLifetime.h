#pragma once
// Ends the online services with the World that runs them. The home screen carries one; the first
// copy survives screen loads (later copies remove themselves), so its OnDestroy runs only when the
// World itself goes: then no client thread may post to that World any more, and the database's
// listeners end. An orderly exit has already done this (AppServices::Shutdown); twice is harmless.
#include "engine/Object.h"

class ServiceLifetime : public eng::Component {
 public:
  void Awake() override;
  void OnDestroy() override;

 private:
  bool _Owner = false;
  inline static eng::Handle<eng::Object> _instance;
};

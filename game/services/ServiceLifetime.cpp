#include "game/services/ServiceLifetime.h"

#include "game/services/FirebaseManager.h"
#include "game/services/GPGSManager.h"

void ServiceLifetime::Awake() {
  eng::Object& self = GetObject();
  self.DontDestroyOnLoad();  // before a duplicate is destroyed: destroying detaches at once
  if (_instance) {
    self.Destroy();
    return;
  }
  _instance = &self;
  _Owner = true;
}

void ServiceLifetime::OnDestroy() {
  if (!_Owner) return;
  GPGSManager::Shutdown();
  FirebaseManager::Shutdown();
}

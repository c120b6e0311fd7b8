#include "game/services/ScoreBoard.h"

#include <algorithm>

ScoreBoard::Subscription BoardListeners::Add(std::function<void()> handler) {
  const int id = list_->next++;
  list_->handlers.emplace_back(id, std::move(handler));
  std::weak_ptr<List> weak = list_;
  return ScoreBoard::Subscription([weak, id] {
    if (auto list = weak.lock())
      std::erase_if(list->handlers, [id](const auto& entry) { return entry.first == id; });
  });
}

void BoardListeners::Notify() {
  auto handlers = list_->handlers;
  for (const auto& [id, handler] : handlers) {
    const bool still = std::any_of(list_->handlers.begin(), list_->handlers.end(),
                                   [id = id](const auto& entry) { return entry.first == id; });
    if (still) handler();
  }
}

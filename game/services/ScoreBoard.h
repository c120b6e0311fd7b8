#pragma once
// The leaderboard as the game names it: the quiz submits the player's best, the home screen and
// the board panel read its state and top rows and are told when they change. One implementation
// is in use per process, chosen at the process's set-up (ServicesConfig::board): the tree
// database's (TreeBoard.h) unless another is given. Whatever keeps the rows follows the board's
// rule (BoardRule.h: one row per name, never lowered, rows it cannot read kept).
//
// Main thread only: a service whose answers come on other threads hands them to the main thread
// before the rows, the state or a change handler see them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/services/Leaderboard.h"

class ScoreBoard {
 public:
  enum class State {
    Off,         // not started: offline, or its start failed (tried again when Home loads)
    Connecting,  // started; the service has not said yet whether it can be used
    Open,        // in use: Rows() is the board as last read (none until the first read)
  };

  // Keeps a change handler subscribed; dropping it (or the board) ends the subscription.
  class Subscription {
   public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::move(other.cancel_)) {
      other.cancel_ = nullptr;
    }
    Subscription& operator=(Subscription&& other) noexcept {
      if (this != &other) {
        Reset();
        cancel_ = std::move(other.cancel_);
        other.cancel_ = nullptr;
      }
      return *this;
    }
    ~Subscription() { Reset(); }
    void Reset() {
      if (cancel_) cancel_();
      cancel_ = nullptr;
    }

   private:
    std::function<void()> cancel_;
  };

  virtual ~ScoreBoard() = default;

  // After every won round: `best` (the most words the player has solved, at least 1) under the
  // name the player's rows carry. Nothing while the board is not open. Never lowers a row.
  virtual void SubmitBest(int32_t best) = 0;
  virtual State GetState() const = 0;
  // The readable rows, highest score first; equal scores in the order the service gives them.
  virtual const std::vector<Leaderboard>& Rows() const = 0;
  // The name the player's rows carry: the signed-in name, or "Anonymous", shared by everyone
  // who is not signed in.
  virtual std::string RowName() const = 0;
  // `handler` runs on the main thread after every change of Rows() or GetState().
  virtual Subscription OnChanged(std::function<void()> handler) = 0;
};

// Change handlers for an implementation to keep: Add hands out the subscription, Notify calls
// each handler (a copy of the list: a handler may unsubscribe). The subscriptions may outlive it.
class BoardListeners {
 public:
  ScoreBoard::Subscription Add(std::function<void()> handler);
  void Notify();

 private:
  struct List {
    int next = 0;
    std::vector<std::pair<int, std::function<void()>>> handlers;
  };
  std::shared_ptr<List> list_ = std::make_shared<List>();
};

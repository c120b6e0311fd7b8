#pragma once
// Keys the game polls. Letter keys are contiguous, A..Z.
namespace eng {

enum class Key {
  Escape,
  Return,
  Space,
  Backspace,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Left, Right, Up, Down,
  Minus,       // '-'
  Apostrophe,  // '\''
  Count
};

inline Key LetterKey(char upper) { return static_cast<Key>(static_cast<int>(Key::A) + (upper - 'A')); }

}  // namespace eng

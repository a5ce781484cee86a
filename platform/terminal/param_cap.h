// A parameterised capability of one or two numbers, filled in as the screen writer needs it.
// Where the description gives it the plain form "ESC [ n F" or "ESC [ n ; m F" (the numbers
// as given or one more), it is filled in here: no interpreter, nothing kept per value.
// Otherwise the description's own interpreter fills it in.
#pragma once

#include <string>

namespace kova::platform::terminal {

class ParamCap {
 public:
  // `cap` as the description has it (null where it lacks one), taking `params` numbers (1
  // or 2); it must stay valid while the capability is used.
  void Reset(const char* cap, int params);
  bool Has() const { return cap_ != nullptr; }
  // Whether the plain form was found, and filling in needs no interpreter.
  bool Plain() const { return final_ != 0; }
  // Appends the capability filled in with `p1` (and `p2`), padding applied; nothing where
  // the description lacks it.
  void Append(std::string& out, int p1, int p2 = 0) const;
  // Bytes Append would write, without writing them.
  std::size_t Length(int p1, int p2 = 0) const;

 private:
  const char* cap_ = nullptr;
  int params_ = 1;
  int offset_ = 0;  // added to each number
  char final_ = 0;  // the plain form's final byte; 0 when not plain
};

}  // namespace kova::platform::terminal

// SPDX-License-Identifier: GPL-3.0-or-later
// Alert panels: a title, an optional message and the single button "OK", modal or as a
// notice that waits beside the window; and the one question the program asks before it
// destroys something.
#pragma once

#include <string>

namespace platform {

class AlertPanel {
 public:
  virtual ~AlertPanel() = default;
  // Shows the panel and returns when the user has pressed "OK".
  virtual void Run(const std::string& title, const std::string& message) = 0;
  // Shows the same panel and returns at once; the panel stays until the user presses "OK"
  // and holds nothing up meanwhile. For notices raised in the middle of work that must go
  // on, such as a supervision tick.
  virtual void Notify(const std::string& title, const std::string& message) = 0;
  // Asks `question` with the buttons `acceptLabel` and "Cancel" (the default, so that a
  // stray Enter destroys nothing); true when the user chose `acceptLabel`.
  virtual bool Confirm(const std::string& question, const std::string& acceptLabel) = 0;
};

}  // namespace platform

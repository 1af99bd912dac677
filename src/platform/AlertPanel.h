// SPDX-License-Identifier: GPL-3.0-or-later
// Modal alert panels: a title, an optional message and the single button "OK"; and the one
// question the program asks before it destroys something.
#pragma once

#include <string>

namespace platform {

class AlertPanel {
 public:
  virtual ~AlertPanel() = default;
  // Shows the panel and returns when the user has pressed "OK".
  virtual void Run(const std::string& title, const std::string& message) = 0;
  // Asks `question` with the buttons `acceptLabel` and "Cancel" (the default, so that a
  // stray Enter destroys nothing); true when the user chose `acceptLabel`.
  virtual bool Confirm(const std::string& question, const std::string& acceptLabel) = 0;
};

}  // namespace platform

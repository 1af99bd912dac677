// SPDX-License-Identifier: GPL-3.0-or-later
// What the Site Survey page asks of the Profile page after a connect request or an added
// profile, without knowing the Profile page's class.
#pragma once

class ProfileListAccess {
 public:
  // Reloads the stored profiles and rebuilds the profile table.
  virtual void RefreshProfileList() = 0;
  // Switches automatic re-application of the activated profile off.
  virtual void DisabledActivateProfile() = 0;

 protected:
  ~ProfileListAccess() = default;
};

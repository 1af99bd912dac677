// SPDX-License-Identifier: GPL-3.0-or-later
// Finds and reads the RSN element (ID 48) of one scan entry: the pairwise cipher suites and
// the key-management suites under the 00 0F AC organisation code. Every read stays inside
// the IE area it is given; an element that is cut short or names an unknown version is
// damaged and reads as no RSN element at all.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

// What the survey needs of a well-formed RSN element.
struct RsnSummary {
  // Pairwise suites: CCMP (type 4) and TKIP (type 2) are the ones the adapter can use.
  bool pairwiseCcmp = false;
  bool pairwiseTkip = false;
  // Key-management suites: 802.1X (types 1, 3, 5, 11, 12, 13), pre-shared key (types 2
  // and 6), SAE (types 8 and 9), and whether any other suite is listed.
  bool keyManagement8021X = false;
  bool keyManagementPsk = false;
  bool keyManagementSae = false;
  bool keyManagementOther = false;
};

// Reads the data of one RSN element (the bytes after its ID and Length): version 1, the
// group suite, a non-empty pairwise list and a non-empty key-management list, all inside
// `data`. Nothing for anything less.
std::optional<RsnSummary> ReadRsnElement(std::span<const uint8_t> data);

// The first RSN element of an IE area (12 fixed bytes, then the elements), read with
// ReadRsnElement. The walk ends at an element that claims more bytes than the area holds.
std::optional<RsnSummary> FindRsnElement(std::span<const uint8_t> ies);

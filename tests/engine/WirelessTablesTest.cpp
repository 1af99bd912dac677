// SPDX-License-Identifier: GPL-3.0-or-later
// The channel table, row by row, in both directions.
#include <cstdint>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/WirelessTables.h"

namespace {

struct Row {
  int channel;
  uint32_t kHz;
};

// Written out rather than computed, so that a wrong formula in the table shows here.
constexpr Row kRows[] = {
    {1, 2412000},   {2, 2417000},   {3, 2422000},   {4, 2427000},   {5, 2432000},   {6, 2437000},
    {7, 2442000},   {8, 2447000},   {9, 2452000},   {10, 2457000},  {11, 2462000},  {12, 2467000},
    {13, 2472000},  {14, 2484000},  {34, 5170000},  {36, 5180000},  {38, 5190000},  {40, 5200000},
    {42, 5210000},  {44, 5220000},  {46, 5230000},  {48, 5240000},  {52, 5260000},  {56, 5280000},
    {60, 5300000},  {64, 5320000},  {100, 5500000}, {104, 5520000}, {108, 5540000}, {112, 5560000},
    {116, 5580000}, {120, 5600000}, {124, 5620000}, {128, 5640000}, {132, 5660000}, {136, 5680000},
    {140, 5700000}, {149, 5745000}, {153, 5765000}, {157, 5785000}, {161, 5805000},
};

TEST(ChannelTable, EveryRowInOrderAndBothWays) {
  static_assert(std::size(kRows) == G_nChanFreqCount);
  for (int i = 0; i < G_nChanFreqCount; ++i) {
    const Row& row = kRows[i];
    EXPECT_EQ(ChannelFreqTable[i].Channel, static_cast<uint32_t>(row.channel)) << "row " << i;
    EXPECT_EQ(ChannelFreqTable[i].FrequencyKHz, row.kHz) << "row " << i;
    EXPECT_EQ(FrequencyToChannel(row.kHz), row.channel) << row.kHz;
    // Only the 2.4 GHz channels of ad hoc profiles turn back into frequencies.
    EXPECT_EQ(ChannelToFrequency(row.channel), row.channel <= 14 ? row.kHz : 0u) << row.channel;
  }
}

TEST(ChannelTable, ValuesOutsideTheTable) {
  for (uint32_t kHz : {0u, 2411000u, 2413000u, 2477000u, 2479000u, 5165000u, 5810000u}) {
    EXPECT_EQ(FrequencyToChannel(kHz), -1) << kHz;
  }
  for (int channel : {-1, 0, 15, 34, 165}) EXPECT_EQ(ChannelToFrequency(channel), 0u) << channel;
}

}  // namespace

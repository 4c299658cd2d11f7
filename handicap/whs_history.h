#pragma once
#include <cstdint>
#include <string>
#include <vector>
struct WhsPlayed { int Day; int64_t Differential; };
struct WhsRevision {
  int Day; int Through; bool HasIndex; int Index; int Computed; bool HasLow; int Low; bool SoftCap, HardCap;
  std::vector<int> Reductions;
};
struct WhsHistoryResult {
  std::vector<WhsRevision> Revisions; std::vector<int64_t> Adjusted; std::vector<int> Reduction; std::vector<bool> Counted;
};
void WhsReviseHistory(const std::vector<WhsPlayed>& scores, WhsHistoryResult& result);
const WhsRevision* WhsRevisionInEffect(const WhsHistoryResult& result, int day);
std::string WhsAdjustmentText(const WhsRevision& revision);

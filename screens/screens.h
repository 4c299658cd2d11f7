#pragma once
// The record card and the record maintenance screens. Each works on the record
// passed (always CurrentRecord).
#include "store/record.h"

void ShowRecordCard(GolferRecord& record);
void AddGolfers(GolferRecord& record);
void BrowseRecords(GolferRecord& record);
void MarkRecord(GolferRecord& record);
void AddScores(GolferRecord& record);
void CorrectScoreData(GolferRecord& record);
void ChangeRecord(GolferRecord& record);
// Main-menu choice 6: writes the unmarked golfers to a new "Scores.Ran" and
// appends the marked ones to "DELETED.seq".
void PurgeMarkedRecords(GolferRecord& record);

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

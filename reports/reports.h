#pragma once
// Printed sheets: one record, the club list, the tee-off schedules.
#include "store/record.h"

void PrintRecord(GolferRecord& record);
void PrintList(GolferRecord& record);
void ScheduleOptions();
void FirstTeeSchedule();
void FirstAndTenthTeeSchedule();
void ShotgunSchedule();

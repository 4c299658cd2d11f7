#pragma once
// The golfer's CSV form, written by export and read by import.
#include <string>
#include <string_view>

#include "store/record.h"

// The header names: these eight, then for k = 1 to 20 the four slot names
// with k after them (date_1, score_1, rating_1, slope_1, date_2, ...).
constexpr int FixedColumnCount = 8;
extern const char* const FixedColumnNames[FixedColumnCount];
constexpr int SlotColumnCount = 4;
extern const char* const SlotColumnNames[SlotColumnCount];

// The header line and one golfer's line, each ended by CR LF; whsIndex is
// the whs_index column's text.
std::string ExportHeader();
void AppendExportRow(std::string& out, const GolferRecord& record, std::string_view whsIndex);

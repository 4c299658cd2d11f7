#pragma once
// The golfer's CSV form, written by export and read by import.
#include <cstddef>
#include <string>
#include <string_view>

#include "store/record.h"

// The header names: these eight, then for k = 1 to 20 the four slot names
// with k after them (date_1, score_1, rating_1, slope_1, date_2, ...).
constexpr int FixedColumnCount = 8;
extern const char* const FixedColumnNames[FixedColumnCount];
constexpr int SlotColumnCount = 4;
extern const char* const SlotColumnNames[SlotColumnCount];

// "key_name,last_name,first_name," of the golfer, guarded, as the other
// lists of golfers begin their CSV lines.
void AppendNameCsvFields(std::string& line, const GolferRecord& record);

// The header line, ended by CR LF.
std::string ExportHeader();
// One golfer's line, ended by CR LF, from the record's bytes as stored (the
// decoded record's fields, written straight from them); whsIndex is the
// whs_index column's text. It is put at p, which has ExportRowRoom bytes of
// room, and the end of it is returned; reals is the writing thread's own.
class CsvRealCache;
constexpr std::size_t ExportRowRoom = 2048;
char* PutExportRow(char* p, const unsigned char* bytes, std::string_view whsIndex, CsvRealCache& reals);

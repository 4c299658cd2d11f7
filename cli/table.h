#pragma once
// The commands' text tables: columns counted in characters, as the terminal
// shows them.
#include <cstddef>
#include <string>

// UTF-8 text left-aligned in width characters (wider text is not cut).
void AppendLeft(std::string& line, const std::string& text, std::size_t width);
// A code page 437 field, its trailing blanks removed, left-aligned in its
// own width.
void AppendColumn(std::string& line, const char* field, std::size_t width);
struct GolferRecord;
// A golfer's key name (20), last name (15) and first name (10) columns, as
// the lists of golfers begin.
void AppendNameColumns(std::string& line, const GolferRecord& record);
// ASCII text right-aligned in width characters.
void AppendRight(std::string& line, const std::string& text, std::size_t width);
// The characters of UTF-8 text.
std::size_t TextWidth(const std::string& text);

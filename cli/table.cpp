/*
 * Builds table lines by appending to a string the caller owns, filling short columns with blanks.
 * Left-aligned columns are measured in characters by TextWidth, while AppendRight counts bytes and
 * so lines up ASCII text only.
 */
#include "cli/table.h"

#include "cli/csv.h"
#include "store/record.h"

std::size_t TextWidth(const std::string& text) {
  std::size_t characters = 0;
  // UTF-8 continuation bytes (10xxxxxx) are not counted, so "é", bytes C3 A9, is one character.
  for (char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return characters;
}

void AppendLeft(std::string& line, const std::string& text, std::size_t width) {
  const std::size_t characters = TextWidth(text);
  line += text;
  if (characters < width) line.append(width - characters, ' ');
}

void AppendColumn(std::string& line, const char* field, std::size_t width) {
  AppendLeft(line, CsvText(field, width), width);
}

void AppendRight(std::string& line, const std::string& text, std::size_t width) {
  if (text.size() < width) line.append(width - text.size(), ' ');
  line += text;
}

void AppendNameColumns(std::string& line, const GolferRecord& record) {
  AppendColumn(line, record.KeyName, sizeof record.KeyName);
  line += "  ";
  AppendColumn(line, record.LastName, sizeof record.LastName);
  line += ' ';
  AppendColumn(line, record.FirstName, sizeof record.FirstName);
}

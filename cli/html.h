#pragma once
// HTML for the published site (`parlenza publish`): text made safe for an
// element or a quoted attribute, the file names of the golfers' pages, and
// the numbers and dates as the pages show them.
#include <cstddef>
#include <string>
#include <string_view>

// Appends UTF-8 text with &, <, >, " and ' as character references, so it
// reads as text in an element and in an attribute value in quotes.
void AppendHtml(std::string& out, std::string_view text);
std::string HtmlText(std::string_view text);
// A code page 437 field, trailing blanks removed, as HTML text (CsvText:
// control bytes as their glyphs, so no byte is lost or shown raw).
void AppendHtmlField(std::string& out, const char* field, std::size_t width);

// The name (before ".html") of the page of a key name of code page 437
// bytes, its trailing blanks dropped: A to Z and 0 to 9 as they are, every
// other byte as "_" and two upper-case hex digits ("O'NEIL" is "O_27NEIL"),
// and "_" for an empty key name. Two key names get one name only when they
// are the same; the name needs no escaping in a URL, and no two names
// differ only in case.
std::string GolferPageName(const char* key, std::size_t width);
// The folder among the golfers' pages that the page of that name goes in:
// one of GolferPageFolders, "00" to "3F", two upper-case hex digits of a
// hash of the name (FNV-1a), so that a club's pages are spread evenly over
// folders of a few hundred, whatever its key names, and a page keeps its
// folder from one publish to the next.
constexpr std::size_t GolferPageFolders = 64;
std::string GolferPageFolder(std::string_view pageName);
// Folder n (0 to GolferPageFolders - 1) by its name: "00" to "3F".
std::string GolferPageFolderName(std::size_t n);

// A Handicap Index in tenths as the association writes it: "12.3", and a
// plus index (below 0) as "+1.5".
std::string IndexText(int tenths);

// A day number written out: "Saturday 15 June 2024".
std::string WrittenDate(int day);
// A month of a day number, short: "Jun 2024".
std::string MonthText(int day);

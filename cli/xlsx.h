#pragma once
// export --xlsx: the export's CSV text as a spreadsheet workbook, so that a
// spreadsheet opening it changes nothing. The same header and columns; the
// key name, start date and names as text cells (a start date 0105 keeps its
// zero, a text "=1+1" is never a formula), every other field a number cell
// holding the value the CSV prints (the rating 72.3, not the 72.30000305 the
// single holds), or a text cell where it is no finite number (nan, inf, the
// mark *). The header row is frozen.
#include <cstddef>
#include <functional>
#include <string>

// The CSV text in count parts, as for WriteOutputFile, the header first;
// written to path as -o FILE is (cli/outputfile.h). false, with the message
// shown, when the workbook cannot be made or the file written.
bool WriteExportWorkbook(const std::string& path, std::size_t count,
                         const std::function<const std::string&(std::size_t)>& part);

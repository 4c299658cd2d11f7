#include "cli/xlsx.h"

#include <unistd.h>
#include <dlfcn.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cli/command.h"
#include "cli/csv.h"
#include "cli/csvguard.h"
#include "cli/golfercsv.h"
#include "cli/outputfile.h"
#include "cli/records.h"
#include "files/files.h"

namespace {

// libxlsxwriter, and the compression and crypto libraries it brings, are
// loaded only when a workbook is written: linked in, they would be loaded at
// every start of the program, the screens' included (about 1.4 ms here).
struct XlsxLibrary {
  bool Tried = false;
  bool Loaded = false;
  std::string Failure;   // why it could not be loaded, for each workbook asked for
  decltype(&::workbook_new_opt) workbook_new_opt = nullptr;
  decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
  decltype(&::workbook_add_format) workbook_add_format = nullptr;
  decltype(&::workbook_close) workbook_close = nullptr;
  decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
  decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
  decltype(&::worksheet_freeze_panes) worksheet_freeze_panes = nullptr;
  decltype(&::worksheet_set_column) worksheet_set_column = nullptr;
  decltype(&::format_set_bold) format_set_bold = nullptr;
  decltype(&::format_set_num_format) format_set_num_format = nullptr;
  decltype(&::lxw_strerror) lxw_strerror = nullptr;
};
XlsxLibrary Xlsx;

// Loads libxlsxwriter once; false, with the reason in failure, when it cannot be.
bool LoadXlsx(std::string& failure) {
  if (Xlsx.Tried) {
    failure = Xlsx.Failure;
    return Xlsx.Loaded;
  }
  Xlsx.Tried = true;
  void* library = dlopen(PARLENZA_XLSXWRITER_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    Xlsx.Failure = std::string("cannot load ") + PARLENZA_XLSXWRITER_SONAME + " (Debian package libxlsxwriter4): " + dlerror();
    failure = Xlsx.Failure;
    return false;
  }
  const auto take = [library](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
    return function != nullptr;
  };
  bool all = true;
  all = take(Xlsx.workbook_new_opt, "workbook_new_opt") && all;
  all = take(Xlsx.workbook_add_worksheet, "workbook_add_worksheet") && all;
  all = take(Xlsx.workbook_add_format, "workbook_add_format") && all;
  all = take(Xlsx.workbook_close, "workbook_close") && all;
  all = take(Xlsx.worksheet_write_string, "worksheet_write_string") && all;
  all = take(Xlsx.worksheet_write_number, "worksheet_write_number") && all;
  all = take(Xlsx.worksheet_freeze_panes, "worksheet_freeze_panes") && all;
  all = take(Xlsx.worksheet_set_column, "worksheet_set_column") && all;
  all = take(Xlsx.format_set_bold, "format_set_bold") && all;
  all = take(Xlsx.format_set_num_format, "format_set_num_format") && all;
  all = take(Xlsx.lxw_strerror, "lxw_strerror") && all;
  if (!all) Xlsx.Failure = std::string(PARLENZA_XLSXWRITER_SONAME) + " lacks a function the workbook needs";
  Xlsx.Loaded = all;
  failure = Xlsx.Failure;
  return all;
}

// The columns of text: the key name, the start date and the names, the
// first four of the export. A slot's date (MMDD) is a number, as the record
// holds it, the record card shows it (105 for the fifth of January) and
// import reads it: a cell 0105 typed in would read back the same.
constexpr int TextColumns = 4;

bool IsTextColumn(std::string_view name) {
  for (int c = 0; c < TextColumns; ++c) {
    if (name == FixedColumnNames[c]) return true;
  }
  return false;
}

// The field as a finite number, read as the CSV wrote it: the double nearest
// the decimal, so 72.3 is the cell's 72.3.
bool FiniteNumber(std::string_view field, double& value) {
  if (field.empty()) return false;
  const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
  return result.ec == std::errc() && result.ptr == field.data() + field.size() && std::isfinite(value);
}

struct Sheet {
  lxw_worksheet* Cells = nullptr;
  lxw_format* Text = nullptr;    // "@": a spreadsheet keeps what is typed in as text too
  lxw_format* Header = nullptr;
  std::vector<char> TextColumn;  // by CSV column, from the header
  lxw_error Error = LXW_NO_ERROR; // the first
  lxw_row_t Row = 0;
};

void Note(Sheet& sheet, lxw_error error) {
  if (sheet.Error == LXW_NO_ERROR) sheet.Error = error;
}

void WriteText(Sheet& sheet, lxw_col_t column, std::string_view text, lxw_format* format) {
  if (text.empty()) return;
  Note(sheet, Xlsx.worksheet_write_string(sheet.Cells, sheet.Row, column, std::string(text).c_str(), format));
}

void WriteHeader(Sheet& sheet, const std::vector<std::string_view>& fields) {
  sheet.TextColumn.assign(fields.size(), 0);
  for (std::size_t c = 0; c < fields.size(); ++c) {
    const lxw_col_t column = static_cast<lxw_col_t>(c);
    WriteText(sheet, column, fields[c], sheet.Header);
    if (!IsTextColumn(fields[c])) continue;
    sheet.TextColumn[c] = 1;
    Note(sheet, Xlsx.worksheet_set_column(sheet.Cells, column, column, 16, sheet.Text));
  }
  Xlsx.worksheet_freeze_panes(sheet.Cells, 1, 0);
}

void WriteRow(Sheet& sheet, const std::vector<std::string_view>& fields) {
  for (std::size_t c = 0; c < fields.size() && c < sheet.TextColumn.size(); ++c) {
    const lxw_col_t column = static_cast<lxw_col_t>(c);
    double number;
    if (sheet.TextColumn[c]) {
      // In a cell the text is safe as it is: the guard comes off.
      WriteText(sheet, column, CsvUnguardedField(fields[c]), sheet.Text);
    } else if (FiniteNumber(fields[c], number)) {
      Note(sheet, Xlsx.worksheet_write_number(sheet.Cells, sheet.Row, column, number, nullptr));
    } else {
      WriteText(sheet, column, fields[c], sheet.Text);
    }
  }
}

// The export's rows into the sheet. The CSV is the export's own, so a row
// that does not read is a fault of the program's.
bool WriteSheet(Sheet& sheet, std::size_t count, const std::function<const std::string&(std::size_t)>& part) {
  std::vector<std::string_view> fields;
  std::string problem;
  int line, problemField;
  for (std::size_t i = 0; i < count; ++i) {
    CsvReader reader;
    StartCsv(reader, part(i));
    for (;;) {
      const CsvRow row = NextCsvRow(reader, fields, line, problem, problemField);
      if (row == CsvRow::End) break;
      if (row == CsvRow::Bad) {
        CommandMessage("cannot form the workbook: the export's CSV " + problem);
        return false;
      }
      if (sheet.Row == 0) WriteHeader(sheet, fields);
      else WriteRow(sheet, fields);
      ++sheet.Row;
    }
  }
  return true;
}

// The workbook into file, a new file of a private folder, libxlsxwriter's
// own temporary files there too.
bool MakeWorkbook(const std::string& folder, const std::string& file, std::size_t count,
                  const std::function<const std::string&(std::size_t)>& part) {
  if (std::string failure; !LoadXlsx(failure)) {
    CommandMessage(failure);
    return false;
  }
  lxw_workbook_options options{};
  // Rows go out as they are written: a large club needs no more memory.
  options.constant_memory = LXW_TRUE;
  std::string tmpdir = folder;
  options.tmpdir = tmpdir.data();
  lxw_workbook* book = Xlsx.workbook_new_opt(file.c_str(), &options);
  if (book == nullptr) {
    CommandMessage("cannot make the workbook: out of memory");
    return false;
  }
  Sheet sheet;
  sheet.Cells = Xlsx.workbook_add_worksheet(book, "Golfers");
  sheet.Text = Xlsx.workbook_add_format(book);
  sheet.Header = Xlsx.workbook_add_format(book);
  if (sheet.Cells == nullptr || sheet.Text == nullptr || sheet.Header == nullptr) {
    Xlsx.workbook_close(book);
    CommandMessage("cannot make the workbook: out of memory");
    return false;
  }
  Xlsx.format_set_num_format(sheet.Text, "@");
  Xlsx.format_set_bold(sheet.Header);
  const bool formed = WriteSheet(sheet, count, part);
  // Closing writes the file, and frees the workbook whatever happens.
  const lxw_error closed = Xlsx.workbook_close(book);
  if (!formed) return false;
  Note(sheet, closed);
  if (sheet.Error != LXW_NO_ERROR) {
    CommandMessage(std::string("cannot make the workbook: ") + Xlsx.lxw_strerror(sheet.Error));
    return false;
  }
  return true;
}

}  // namespace

bool WriteExportWorkbook(const std::string& path, std::size_t count,
                         const std::function<const std::string&(std::size_t)>& part) {
  // libxlsxwriter writes only to a file name of its own: the workbook is
  // made in a private temporary folder, then written as any -o FILE is.
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/parlenza-xlsx.XXXXXX";
  if (const int error = FileMakeTempFolder(folder); error != 0) {
    CommandMessage("cannot make a temporary folder " + folder + ": " + SystemReason(error));
    return false;
  }
  const std::string file = folder + "/export.xlsx";
  bool written = MakeWorkbook(folder, file, count, part);
  if (written) {
    FileBytes bytes;
    std::string failure;
    written = ReadWholeFile(file.c_str(), bytes, failure) && WriteOutputFile(path, std::string(bytes.View()), failure);
    if (!written) CommandMessage(failure);
  }
  FileUnlink(file.c_str());
  FileRemoveFolder(folder.c_str());
  return written;
}

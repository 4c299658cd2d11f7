#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/html.h"
#include "cli/indexchart.h"
#include "handicap/calendar.h"
#include "harness.h"
#include "run_command.h"
#include "store/storefile.h"

namespace {

namespace fs = std::filesystem;

// A golfer's page as the site holds it: "golfers/XX/NAME.html".
std::string Page(const std::string& name) { return "golfers/" + GolferPageFolder(name) + "/" + name + ".html"; }

// ---- the pieces: escaping, file names, dates, the chart ----

TEST(PublishHtml, MarkupCharactersBecomeReferences) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain text", "plain text"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"Fish & Chips", "Fish &amp; Chips"},
      {"&amp; already", "&amp;amp; already"},
      {"\"quoted\" and 'single'", "&quot;quoted&quot; and &#39;single&#39;"},
      {"\" onmouseover=\"x", "&quot; onmouseover=&quot;x"},
      {"Zo\xC3\xAB", "Zo\xC3\xAB"},  // UTF-8 passes as it is
      {"", ""},
  };
  for (const auto& [text, html] : cases) EXPECT_EQ(HtmlText(text), html) << text;

  // A code page 437 field: UTF-8, blanks at the end dropped, a control byte
  // as its glyph, never as itself.
  std::string out;
  AppendHtmlField(out, "Zo\x89<\x01\x07   ", 9);
  EXPECT_EQ(out, "Zo\xC3\xAB&lt;\xE2\x98\xBA\xE2\x80\xA2");
}

TEST(PublishHtml, PageNamesAreSafeAndOneAKeyName) {
  const std::pair<std::string, const char*> cases[] = {
      {"SMITH", "SMITH"},
      {"SMITH   ", "SMITH"},            // trailing blanks are no part of the name
      {"O'NEIL", "O_27NEIL"},
      {"VAN DYKE", "VAN_20DYKE"},
      {"A_B", "A_5FB"},                 // "_" itself is escaped: no clash with an escape
      {"A%41", "A_2541"},
      {"../ETC", "_2E_2E_2FETC"},
      {"smith", "_73_6D_69_74_68"},     // lower case differs from upper case, in any file system
      {"M\x9A" "LLER", "M_9ALLER"},    // code page 437 Ü
      {std::string("\0A", 2), "_00A"},
      {"R2D2", "R2D2"},
      {"", "_"},
      {"    ", "_"},
  };
  for (const auto& [key, name] : cases) {
    EXPECT_EQ(GolferPageName(key.data(), key.size()), name) << key;
  }

  // Key names that differ only in bytes a file name cannot hold all get
  // names of their own, of A-Z, 0-9 and "_" only.
  std::set<std::string> names;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == ' ') continue;  // "A " is "A"
    const std::string key = std::string("A") + static_cast<char>(byte) + "B";
    const std::string name = GolferPageName(key.data(), key.size());
    EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"), std::string::npos) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 255u);
  EXPECT_NE(GolferPageName("A/B", 3), GolferPageName("A\\B", 3));
  EXPECT_NE(GolferPageName("A_2F", 4), GolferPageName("A/", 2));
}

TEST(PublishHtml, PagesSpreadOverFoldersByAHashOfTheName) {
  // FNV-1a of the name, modulo 64, as two hex digits: fixed, so that a
  // page keeps its address from one publish to the next.
  const std::pair<const char*, const char*> cases[] = {
      {"SMITH", "30"}, {"ADAMS", "23"}, {"SMITH-2", "0F"}, {"_", "2E"}, {"G00000ESZYC", "20"}};
  for (const auto& [name, folder] : cases) EXPECT_EQ(GolferPageFolder(name), folder) << name;
  EXPECT_EQ(GolferPageFolderName(0), "00");
  EXPECT_EQ(GolferPageFolderName(GolferPageFolders - 1), "3F");

  // Names that differ only at the end (a club's key names) spread evenly:
  // every folder used, none with more than twice its share.
  std::map<std::string, int> counts;
  for (int n = 0; n < 6400; ++n) {
    const std::string name = "G" + std::to_string(n);
    ++counts[GolferPageFolder(name)];
  }
  EXPECT_EQ(counts.size(), GolferPageFolders);
  for (const auto& [folder, count] : counts) {
    EXPECT_EQ(folder.find_first_not_of("0123456789ABCDEF"), std::string::npos) << folder;
    EXPECT_LT(count, 200) << folder;
  }
}

TEST(PublishHtml, IndexesAndDatesAsThePagesWriteThem) {
  const std::pair<int, const char*> indexes[] = {{123, "12.3"}, {0, "0.0"}, {-5, "+0.5"}, {-40, "+4.0"}, {540, "54.0"}};
  for (const auto& [tenths, text] : indexes) EXPECT_EQ(IndexText(tenths), text) << tenths;

  struct DateCase { int Year, Month, Day; const char* Written; const char* Month3; };
  const DateCase dates[] = {
      {2024, 6, 15, "Saturday 15 June 2024", "Jun 2024"},
      {1970, 1, 1, "Thursday 1 January 1970", "Jan 1970"},
      {1969, 12, 31, "Wednesday 31 December 1969", "Dec 1969"},  // before day 0
      {2000, 2, 29, "Tuesday 29 February 2000", "Feb 2000"},
      {2027, 1, 2, "Saturday 2 January 2027", "Jan 2027"},
  };
  for (const DateCase& d : dates) {
    const int day = CalendarDay(d.Year, d.Month, d.Day);
    EXPECT_EQ(WrittenDate(day), d.Written);
    EXPECT_EQ(MonthText(day), d.Month3);
  }
}

// The attribute value of name in the first element of the text that has it.
std::string Attribute(const std::string& text, const std::string& name) {
  const std::size_t at = text.find(" " + name + "=\"");
  if (at == std::string::npos) return "(none)";
  const std::size_t from = at + name.size() + 3;
  return text.substr(from, text.find('"', from) - from);
}

// The texts of every <text> element, in order.
std::vector<std::string> Labels(const std::string& svg) {
  std::vector<std::string> labels;
  for (std::size_t at = svg.find("<text "); at != std::string::npos; at = svg.find("<text ", at + 1)) {
    const std::size_t from = svg.find('>', at) + 1;
    labels.push_back(svg.substr(from, svg.find("</text>", from) - from));
  }
  return labels;
}

TEST(PublishChart, StepLineWithItsTextAlternative) {
  const int from = CalendarDay(2022, 6, 15), to = CalendarDay(2024, 6, 15);
  // 20.0 in effect before the window, 10.0 from 2023-06-15, then a step of
  // 10.0 that changes nothing, and one after the window that is left out.
  const std::vector<IndexStep> steps = {{from - 40, 150}, {from - 10, 200}, {CalendarDay(2023, 6, 15), 100},
                                        {CalendarDay(2023, 9, 1), 100}, {to + 1, 300}};
  const std::string svg = IndexChartSvg(steps, from, to);
  EXPECT_EQ(svg.rfind("<svg class=\"chart\" viewBox=\"0 0 480 224\" role=\"img\"", 0), 0u) << svg;
  EXPECT_EQ(Attribute(svg, "aria-label"),
            "Handicap Index from 2022-06-15 to 2024-06-15: between 10.0 and 20.0, 10.0 at the end");
  EXPECT_NE(svg.find("<title>Handicap Index, 2022-06-15 to 2024-06-15</title>"), std::string::npos);
  EXPECT_NE(svg.find("<desc>20.0 from 2022-06-15; 10.0 from 2023-06-15.</desc>"), std::string::npos);
  // 10.0 to 20.0 in steps of 2.0 (five intervals): 20.0 at the top of the
  // plot, 10.0 at its foot; the months at each first of January and July.
  EXPECT_EQ(Labels(svg), (std::vector<std::string>{"10.0", "12.0", "14.0", "16.0", "18.0", "20.0", "Jul 2022",
                                                   "Jan 2023", "Jul 2023", "Jan 2024"}));
  // The line from the left edge at 20.0 (y 12) to the middle, down to 10.0
  // (y 188), on to the right edge: 2023-06-15 is day 365 of the 731.
  EXPECT_EQ(Attribute(svg.substr(svg.find("<path class=\"line\"")), "d"), "M44 12H254.7V188H466");
  // The grid at each label, the axes with a tick at each month labelled.
  EXPECT_EQ(Attribute(svg, "d"), "M44 188H466M44 152.8H466M44 117.6H466M44 82.4H466M44 47.2H466M44 12H466");
  EXPECT_NE(svg.find("d=\"M44 12V188H466M53.2 188v5M159.5 188v5M263.9 188v5M370.2 188v5\""), std::string::npos) << svg;
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

TEST(PublishChart, RangesAndEmptyWindows) {
  const int from = CalendarDay(2022, 6, 15), to = CalendarDay(2024, 6, 15);
  // Nothing in the window (only after it, or nothing at all): no chart.
  EXPECT_EQ(IndexChartSvg({}, from, to), "");
  EXPECT_EQ(IndexChartSvg({{to + 1, 100}}, from, to), "");

  struct RangeCase { std::vector<IndexStep> Steps; const char* Label; std::vector<std::string> Values; };
  const RangeCase cases[] = {
      // One index begun in the window: the label starts there; a flat line
      // sits between the labels half a stroke either side.
      {{{CalendarDay(2024, 6, 3), -40}}, "Handicap Index from 2024-06-03 to 2024-06-15: +4.0 throughout",
       {"+4.5", "+4.0", "+3.5"}},
      {{{from, 123}, {from + 100, 151}}, "Handicap Index from 2022-06-15 to 2024-06-15: between 12.3 and 15.1, 15.1 at the end",
       {"12.0", "13.0", "14.0", "15.0", "16.0"}},
      // Across zero: plus indexes labelled with their "+".
      {{{from, -12}, {from + 100, 31}}, "Handicap Index from 2022-06-15 to 2024-06-15: between +1.2 and 3.1, 3.1 at the end",
       {"+2.0", "0.0", "2.0", "4.0"}},
      {{{from, 0}, {from + 100, 540}}, "Handicap Index from 2022-06-15 to 2024-06-15: between 0.0 and 54.0, 54.0 at the end",
       {"0.0", "20.0", "40.0", "60.0"}},
  };
  for (const RangeCase& c : cases) {
    const std::string svg = IndexChartSvg(c.Steps, from, to);
    EXPECT_EQ(Attribute(svg, "aria-label"), c.Label);
    std::vector<std::string> labels = Labels(svg);
    labels.resize(c.Values.size());
    EXPECT_EQ(labels, c.Values) << c.Label;
  }
}

// ---- the command ----

class PublishTest : public ProgramTest {
 protected:
  // SMITH has no scores; ADAMS three of 100 at 70.3 and 113 (index 29.7 -
  // 2.0 = 27.7); BRAVO 70, 71, 75 at 72 and 113 (-2.0, -1.0, 3.0: -4.0, a
  // plus 4.0). The old method's handicap, the start date and the mark are
  // the club's own and must not show.
  static std::vector<GolferRecord> Club() {
    return {MakeGolfer("SMITH", "Smith", "John", {}, 33.3f, '*', "12-31-99"),
            MakeGolfer("ADAMS", "Adams", "Ann", {{103, 100, 70.3f, 113.0f}, {102, 100, 70.3f, 113.0f}, {101, 100, 70.3f, 113.0f}},
                       44.4f, ' ', "11-30-98"),
            MakeGolfer("BRAVO", "O\"Neil, Jr", "Zo\x89",
                       {{603, 75, 72.0f, 113.0f}, {602, 71, 72.0f, 113.0f}, {601, 70, 72.0f, 113.0f}})};
  }
  // Old Course first: its tees for men are White and Yellow; Red is for
  // women, Blue on another course.
  static void ImportTees() {
    WriteFile("tees.csv",
              "course,tee,gender,par,rating,slope\r\nOld Course,White,M,72,71.1,129\r\nOld Course,Red,F,72,73.0,130\r\n"
              "Old Course,Yellow,M,72,69.5,121\r\nNew,Blue,M,70,70,120\r\n");
    const CommandResult r = RunCommandLine({"tees", "import", "tees.csv"});
    ASSERT_EQ(r.Status, 0) << r.Err;
  }
  static CommandResult Publish(const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"publish", "site"};
    args.insert(args.end(), more.begin(), more.end());
    return RunCommandLine(args);
  }
  // The rows of the first table body.
  static std::vector<std::string> BodyRows(const std::string& page) {
    std::vector<std::string> rows;
    const std::size_t body = page.find("<tbody>\n"), end = page.find("</tbody>");
    if (body == std::string::npos) return rows;
    for (std::size_t at = body + 8; at < end;) {
      const std::size_t eol = page.find('\n', at);
      rows.push_back(page.substr(at, eol - at));
      at = eol + 1;
    }
    return rows;
  }
  // Every file and folder under dir, with the files' bytes.
  static std::map<std::string, std::string> Tree(const std::string& dir) {
    std::map<std::string, std::string> tree;
    if (!fs::exists(dir)) return tree;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const std::string path = fs::relative(entry.path(), dir).string();
      tree[entry.is_directory() ? path + "/" : path] = entry.is_directory() ? "" : ReadFile(entry.path().string());
    }
    return tree;
  }
  // Names beside the site that a publish makes on its way.
  static std::vector<std::string> Leftovers() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("site.", 0) == 0) names.push_back(name);
    }
    return names;
  }
};

TEST_F(PublishTest, ListInKeyNameOrderWithTheFirstCoursesTeesForMen) {
  WriteScoresFile(Club());
  ImportTees();
  const std::string stored = ReadFile("Scores.Ran");
  const CommandResult r = Publish();
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "Published 3 golfers to site.\n");
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(ReadFile("Scores.Ran"), stored);  // reads only

  const std::string index = ReadFile("site/index.html");
  // Course handicaps: 27.7 x 129 / 113 - 0.9 = 30.7 and 27.7 x 121 / 113 -
  // 2.5 = 27.2; the plus 4.0 gives -5.5 (+5) and -6.8 (+7).
  EXPECT_EQ(BodyRows(index),
            (std::vector<std::string>{
                "<tr><th scope=\"row\"><a href=\"" + Page("ADAMS") + "\">Adams, Ann</a></th><td>ADAMS</td>"
                "<td class=\"num\">27.7</td><td></td><td class=\"num\">31</td><td class=\"num\">27</td></tr>",
                "<tr><th scope=\"row\"><a href=\"" + Page("BRAVO") + "\">O&quot;Neil, Jr, Zo\xC3\xAB</a></th><td>BRAVO</td>"
                "<td class=\"num\">+4.0</td><td></td><td class=\"num\">+5</td><td class=\"num\">+7</td></tr>",
                "<tr><th scope=\"row\"><a href=\"" + Page("SMITH") + "\">Smith, John</a></th><td>SMITH</td>"
                "<td class=\"num\">\xE2\x80\x93</td><td></td><td class=\"num\">\xE2\x80\x93</td>"
                "<td class=\"num\">\xE2\x80\x93</td></tr>"}));
  EXPECT_NE(index.find("<tr><th scope=\"col\" rowspan=\"2\">Name</th><th scope=\"col\" rowspan=\"2\">Key name</th>"
                       "<th scope=\"col\" rowspan=\"2\">Handicap Index</th><th scope=\"col\" rowspan=\"2\">Adjustment</th>"
                       "<th scope=\"colgroup\" colspan=\"2\">Course handicap, Old Course (men)</th></tr>\n"
                       "<tr><th scope=\"col\" class=\"num\">White</th><th scope=\"col\" class=\"num\">Yellow</th></tr>"),
            std::string::npos)
      << index;
  EXPECT_NE(index.find("<colgroup span=\"4\"></colgroup><colgroup span=\"2\"></colgroup>"), std::string::npos);
  EXPECT_NE(index.find("<caption>"), std::string::npos);
  EXPECT_NE(index.find("Course handicaps are those of Old Course, from its tees for men (gender M)"), std::string::npos);
  // The date of the list, written out and as ISO.
  EXPECT_NE(index.find("<time datetime=\"2024-06-15\">Saturday 15 June 2024</time> (2024-06-15)"), std::string::npos);
  // The page as a phone and a printer need it.
  for (const char* head : {"<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n",
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
                           "<link rel=\"stylesheet\" href=\"style.css\">"}) {
    EXPECT_NE(index.find(head), std::string::npos) << head;
  }
  const std::string css = ReadFile("site/style.css");
  for (const char* rule : {"@page { size: A4;", "@media print", "thead { display: table-header-group; }",
                           "background: transparent !important", ".wide { overflow-x: auto;"}) {
    EXPECT_NE(css.find(rule), std::string::npos) << rule;
  }
  // No script anywhere; nothing of the club's own in the text of a page
  // (a chart's coordinates are numbers of their own).
  for (auto [path, text] : Tree("site")) {
    EXPECT_EQ(text.find("<script"), std::string::npos) << path;
    if (path.size() < 5 || path.substr(path.size() - 5) != ".html") continue;
    const std::size_t svg = text.find("<svg");
    if (svg != std::string::npos) text.erase(svg, text.find("</svg>") - svg);
    for (const char* own : {"33.3", "44.4", "12-31-99", "11-30-98", "*"}) {
      EXPECT_EQ(text.find(own), std::string::npos) << path << " shows " << own;
    }
  }
  // style.css, index.html, golfers/, the folders of the pages (ADAMS and
  // BRAVO share one) and the three pages.
  EXPECT_EQ(Tree("site").size(), 3u + 2 + 3);
  EXPECT_EQ(Tree("site").count("golfers/23/"), 1u);
}

TEST_F(PublishTest, NoTeeSetsNoTeeColumns) {
  WriteScoresFile(Club());
  ASSERT_EQ(Publish().Status, 0);
  const std::string index = ReadFile("site/index.html");
  EXPECT_EQ(index.find("Course handicap"), std::string::npos);
  EXPECT_EQ(index.find("colgroup"), std::string::npos);
  EXPECT_NE(index.find("<tr><th scope=\"col\">Name</th><th scope=\"col\">Key name</th><th scope=\"col\">Handicap Index"
                       "</th><th scope=\"col\">Adjustment</th></tr>"),
            std::string::npos);
  EXPECT_EQ(BodyRows(index)[0],
            "<tr><th scope=\"row\"><a href=\"" + Page("ADAMS") + "\">Adams, Ann</a></th><td>ADAMS</td>"
            "<td class=\"num\">27.7</td><td></td></tr>");

  // Tee sets for women only on the first course: none for the list either.
  WriteFile("tees.csv", "course,tee,gender,par,rating,slope\r\nOld,Red,F,72,73.0,130\r\nNew,Blue,M,70,70,120\r\n");
  ASSERT_EQ(RunCommandLine({"tees", "import", "tees.csv"}).Status, 0);
  ASSERT_EQ(Publish().Status, 0);
  EXPECT_EQ(ReadFile("site/index.html").find("Course handicap"), std::string::npos);
}

TEST_F(PublishTest, HostileTextIsShownAsText) {
  // Every byte a record may hold, markup in every field, a club name and a
  // tee name with markup of their own.
  std::string controls;
  for (int b = 1; b < 32; ++b) controls += static_cast<char>(b);
  WriteScoresFile({MakeGolfer("<SCRIPT>'&\"", "<script>x", "\"onload=&", {{601, 80, 72.0f, 113.0f}}),
                   MakeGolfer("CTRL", controls.substr(0, 15), controls.substr(15, 10))});
  WriteFile("tees.csv", "course,tee,gender,par,rating,slope\r\n\"A&B <Links>\",\"<Gold> \"\"1\"\"\",M,72,71.1,129\r\n");
  ASSERT_EQ(RunCommandLine({"tees", "import", "tees.csv"}).Status, 0);
  const CommandResult r = Publish({"--club", "<b>Club</b> & 'Co'"});
  ASSERT_EQ(r.Status, 0) << r.Err;

  const std::string index = ReadFile("site/index.html");
  const std::string page = ReadFile("site/" + Page("_3CSCRIPT_3E_27_26_22"));
  for (const std::string& text : {index, page, ReadFile("site/" + Page("CTRL"))}) {
    EXPECT_NE(text.find("&lt;b&gt;Club&lt;/b&gt; &amp; &#39;Co&#39;: Handicap Index list"), std::string::npos);
    EXPECT_EQ(text.find("<script"), std::string::npos);
    EXPECT_EQ(text.find("<b>"), std::string::npos);
    // Nothing but line ends below the blank: each control byte is its glyph.
    for (char c : text) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << static_cast<int>(c);
  }
  for (const std::string& text : {index, page}) {
    EXPECT_NE(text.find("&lt;script&gt;x, &quot;onload=&amp;"), std::string::npos);
  }
  EXPECT_NE(index.find("<td>&lt;SCRIPT&gt;&#39;&amp;&quot;</td>"), std::string::npos);
  EXPECT_NE(index.find("<a href=\"" + Page("_3CSCRIPT_3E_27_26_22") + "\">"), std::string::npos);
  EXPECT_NE(index.find("Course handicap, A&amp;B &lt;Links&gt; (men)"), std::string::npos);
  EXPECT_NE(index.find("<th scope=\"col\" class=\"num\">&lt;Gold&gt; &quot;1&quot;</th>"), std::string::npos);
  // Of the control bytes: 01 is the face, 0A the inverse circle.
  EXPECT_NE(index.find("\xE2\x98\xBA"), std::string::npos);
  EXPECT_NE(index.find("\xE2\x97\x99"), std::string::npos);
  EXPECT_TRUE(FileExists("site/" + Page("CTRL")));
}

TEST_F(PublishTest, GolferPageHoldsTheScoresAndTheChart) {
  WriteScoresFile(Club());
  ASSERT_EQ(Publish().Status, 0);
  const std::string page = ReadFile("site/" + Page("BRAVO"));
  EXPECT_NE(page.find("<title>O&quot;Neil, Jr, Zo\xC3\xAB \xE2\x80\x93 Handicap Index list</title>"), std::string::npos);
  EXPECT_NE(page.find("<link rel=\"stylesheet\" href=\"../../style.css\">"), std::string::npos);
  EXPECT_NE(page.find("<nav><a href=\"../../index.html\">Handicap Index list</a></nav>"), std::string::npos);
  EXPECT_NE(page.find("<dt>Key name</dt><dd>BRAVO</dd>\n<dt>Handicap Index</dt><dd>+4.0</dd>\n"), std::string::npos);
  // Oldest first; of three the lowest (-2.0) counts.
  const auto row = [](const char* date, const char* score, const char* differential, bool counts) {
    return std::string(counts ? "<tr class=\"counts\">" : "<tr>") + "<th scope=\"row\">" + date + "</th><td>" + score +
           "</td><td>72</td><td>113</td><td>0</td><td>" + differential + "</td><td>" + (counts ? "yes" : "no") +
           "</td></tr>";
  };
  EXPECT_EQ(BodyRows(page), (std::vector<std::string>{row("2024-06-01", "70", "-2.0", true),
                                                      row("2024-06-02", "71", "-1.0", false),
                                                      row("2024-06-03", "75", "3.0", false)}));
  EXPECT_NE(page.find("<th scope=\"col\">Date</th>"), std::string::npos);
  // The index from 3 June, the day of the third score.
  EXPECT_NE(page.find("<figure>\n<svg class=\"chart\""), std::string::npos);
  EXPECT_NE(page.find("aria-label=\"Handicap Index from 2024-06-03 to 2024-06-15: +4.0 throughout\""),
            std::string::npos);
  EXPECT_NE(page.find("<title>Handicap Index, 2022-06-15 to 2024-06-15</title>"), std::string::npos);

  // No scores: neither table nor chart, each said in words.
  const std::string none = ReadFile("site/" + Page("SMITH"));
  EXPECT_NE(none.find("<dt>Handicap Index</dt><dd>none</dd>"), std::string::npos);
  EXPECT_NE(none.find("<p>No Handicap Index in the last two years.</p>"), std::string::npos);
  EXPECT_NE(none.find("<p>No scores held.</p>"), std::string::npos);
  EXPECT_EQ(none.find("<table"), std::string::npos);
  EXPECT_EQ(none.find("<svg"), std::string::npos);
}

TEST_F(PublishTest, KeyNameHeldTwiceGetsTwoPages) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John"), MakeGolfer("SMITH", "Smith", "Jane")});
  ASSERT_EQ(Publish().Status, 0);
  const std::vector<std::string> rows = BodyRows(ReadFile("site/index.html"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[0].find("href=\"" + Page("SMITH") + "\">Smith, John<"), std::string::npos);
  EXPECT_NE(rows[1].find("href=\"" + Page("SMITH-2") + "\">Smith, Jane<"), std::string::npos);
  EXPECT_NE(ReadFile("site/" + Page("SMITH-2")).find("<h1>Smith, Jane</h1>"), std::string::npos);
}

TEST_F(PublishTest, ExistingSiteIsReplacedWhole) {
  WriteScoresFile(Club());
  ASSERT_EQ(Publish().Status, 0);
  chmod("site", 0750);
  WriteFile("site/stray.txt", "left over");
  WriteFile("site/golfers/GONE.html", "a golfer since purged");  // where pages once were
  WriteScoresFile({MakeGolfer("KING", "King", "Kim")});
  const CommandResult r = Publish();
  ASSERT_EQ(r.Status, 0) << r.Err;
  const auto tree = Tree("site");
  EXPECT_EQ(tree.size(), 5u);
  for (const std::string& path :
       std::vector<std::string>{"index.html", "style.css", "golfers/", "golfers/16/", Page("KING")}) {
    EXPECT_EQ(tree.count(path), 1u) << path;
  }
  struct stat st;
  ASSERT_EQ(stat("site", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);  // the served folder keeps its mode
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});

  // Through a symbolic link the folder it names is replaced; the link stays.
  fs::rename("site", "real");
  fs::create_directory_symlink("real", "site");
  WriteScoresFile(Club());
  ASSERT_EQ(Publish().Status, 0);
  EXPECT_TRUE(fs::is_symlink("site"));
  EXPECT_TRUE(FileExists("real/" + Page("BRAVO")));
  EXPECT_FALSE(FileExists("real/" + Page("KING")));
  for (const auto& entry : fs::directory_iterator(".")) {
    EXPECT_EQ(entry.path().filename().string().rfind("real.", 0), std::string::npos) << entry.path();
  }
}

// A failure at any step of the writing or the swap (a full disk, a file
// system that cannot exchange two names) leaves the old site whole and
// nothing beside it; one after the swap leaves the new site whole.
TEST_F(PublishTest, FailureAtAnyStepLeavesOneWholeSite) {
  WriteScoresFile({MakeGolfer("KING", "King", "Kim")});
  ASSERT_EQ(Publish().Status, 0);
  const auto oldSite = Tree("site");
  WriteScoresFile(Club());
  ASSERT_EQ(RunCommandLine({"publish", "expected"}).Status, 0);
  const auto newSite = Tree("expected");
  fs::remove_all("expected");
  ASSERT_NE(oldSite, newSite);

  // The history brought in step with the club before each try, so that the
  // steps counted are the publish's own.
  const auto restoreOldSite = [] {
    WriteScoresFile({MakeGolfer("KING", "King", "Kim")});
    ASSERT_EQ(Publish().Status, 0);
    WriteScoresFile(Club());
    ASSERT_EQ(RunCommandLine({"handicaps"}).Status, 0);
  };
  for (const int error : {ENOSPC, EINVAL}) {
    restoreOldSite();
    int step = 1;
    int unharmed = 0;  // runs with a step failed that published all the same
    for (;; ++step) {
      SCOPED_TRACE("errno " + std::to_string(error) + " at step " + std::to_string(step));
      ResetFileSteps();
      FileSteps.FailAt = step;
      FileSteps.FailErrno = error;
      const CommandResult r = Publish();
      const bool failed = FileSteps.Count >= step;
      ResetFileSteps();
      const auto tree = Tree("site");
      EXPECT_EQ(Leftovers(), std::vector<std::string>{});
      if (!failed) {
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(tree, newSite);
        break;
      }
      if (tree == oldSite) {
        EXPECT_EQ(r.Status, 1);
        // A failure in the reading of the club comes before the site is touched.
        EXPECT_TRUE(r.Err.find("; site is as it was\n") != std::string::npos ||
                    r.Err.rfind("parlenza: Cannot ", 0) == 0)
            << r.Err;
      } else {
        // The last steps: the parent folder's sync after the swap and the
        // summary line.
        EXPECT_EQ(tree, newSite);
        if (r.Status == 0) ++unharmed;
        if (r.Status != 0) {
          EXPECT_TRUE(r.Err.find("site is the new site, but the folder . could not be synced") != std::string::npos ||
                      r.Err.find("cannot write to standard output") != std::string::npos)
              << r.Err;
        }
        restoreOldSite();
      }
    }
    EXPECT_GT(step, 20) << "too few steps: is every step of the writing counted?";
    // The exchange refused as unknown to the file system is one: two renames
    // do it instead. (A failed look-up of the history that SQLite takes
    // again may be others.)
    if (error == EINVAL) {
      EXPECT_GE(unharmed, 1);
    }
  }
}

// A club of many jobs' pages: formed and written on several threads, every
// page whole and in its folder; a failure in the middle of the writing
// (on whichever thread) leaves the old site whole and nothing beside it,
// and the new one replaces it whole, the old one's files all removed.
TEST_F(PublishTest, LargeClubWrittenSideBySide) {
  const auto club = [](const char* first) {
    std::vector<GolferRecord> golfers;
    for (int n = 0; n < 400; ++n) {
      const std::string key = "G" + std::to_string(1000 + n);
      golfers.push_back(MakeGolfer(key, "Last" + std::to_string(n), first, {{601, static_cast<int16_t>(80 + n % 20), 72.0f, 113.0f}}));
    }
    return golfers;
  };
  const auto checkSite = [](const char* first) {
    const auto tree = Tree("site");
    std::size_t pages = 0;
    for (const auto& [path, text] : tree) {
      if (path.rfind("golfers/", 0) == 0 && path.back() != '/') ++pages;
    }
    EXPECT_EQ(pages, 400u);
    for (int n = 0; n < 400; n += 37) {
      const std::string page = ReadFile("site/" + Page("G" + std::to_string(1000 + n)));
      EXPECT_NE(page.find("<h1>Last" + std::to_string(n) + ", " + first + "</h1>"), std::string::npos) << n;
      EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
    }
  };
  WriteScoresFile(club("Old"));
  ASSERT_EQ(Publish().Status, 0);
  checkSite("Old");
  const auto oldSite = Tree("site");

  WriteScoresFile(club("New"));
  ASSERT_EQ(RunCommandLine({"handicaps"}).Status, 0);
  int opens = 0;
  FileSteps.Before = [&opens](int step, const FileStepRecord& record) {
    if (record.Kind == FileStepKind::Open && record.File.find("/golfers/") != std::string::npos && ++opens == 200) {
      FileSteps.FailAt = step;
      FileSteps.FailErrno = ENOSPC;
    }
  };
  const CommandResult failed = Publish();
  ResetFileSteps();
  EXPECT_EQ(failed.Status, 1);
  EXPECT_EQ(failed.Err.rfind("parlenza: cannot create ", 0), 0u) << failed.Err;
  EXPECT_NE(failed.Err.find(": No space left on device; site is as it was\n"), std::string::npos) << failed.Err;
  EXPECT_EQ(Tree("site"), oldSite);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});

  const CommandResult r = Publish();
  ASSERT_EQ(r.Status, 0) << r.Err;
  checkSite("New");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(PublishTest, RefusesAFolderThatIsNotASite) {
  WriteScoresFile(Club());
  const std::string stored = ReadFile("Scores.Ran");
  fs::create_directory("club");
  WriteFile("club/Scores.Ran", stored);
  fs::create_directory("old");
  WriteFile("old/History.db", "");
  fs::create_directory("docs");
  WriteFile("docs/readme.txt", "mine");
  fs::create_directory("other");
  WriteFile("other/index.html", "<!DOCTYPE html><title>Another site</title>");
  WriteFile("notes.txt", "mine");
  fs::create_directory_symlink(Dir, "here");

  const std::string why = "parlenza: will not publish to ";
  const std::pair<std::string, std::string> cases[] = {
      {".", ".: name the folder itself (not /, . or ..)"},
      {"docs/..", "docs/..: name the folder itself (not /, . or ..)"},
      {"/", "/: name the folder itself (not /, . or ..)"},
      {Dir, Dir + ": it is or holds the folder of the records files"},
      {Dir + "/", Dir + "/: it is or holds the folder of the records files"},
      {"here", "here: it is or holds the folder of the records files"},
      {fs::path(Dir).parent_path().string(),
       fs::path(Dir).parent_path().string() + ": it is or holds the folder of the records files"},
      {"Scores.Ran", "Scores.Ran: it is not a folder"},
      {"notes.txt", "notes.txt: it is not a folder"},
      {"club", "club: it holds Scores.Ran"},
      {"old", "old: it holds History.db"},
      {"docs", "docs: it holds files, and no index.html that publish wrote (name a new or empty folder)"},
      {"other", "other: it holds files, and no index.html that publish wrote (name a new or empty folder)"},
  };
  const auto before = Tree(".");
  for (const auto& [dir, message] : cases) {
    const CommandResult r = RunCommandLine({"publish", dir});
    EXPECT_EQ(r.Status, 1) << dir;
    EXPECT_EQ(r.Err, why + message + "\n");
    EXPECT_EQ(r.Out, "");
  }
  EXPECT_EQ(Tree("."), before);

  // -C: the data folder named from where the program was started.
  const CommandResult r = RunCommandLine({"-C", "club", "publish", "club"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, why + Dir + "/club: it is or holds the folder of the records files\n");
  fs::current_path(Dir);
  EXPECT_EQ(Tree("."), before);

  // An empty folder is taken, and so is a site of its own.
  fs::create_directory("empty");
  EXPECT_EQ(RunCommandLine({"publish", "empty"}).Status, 0);
  EXPECT_EQ(RunCommandLine({"publish", "empty/"}).Status, 0);
  EXPECT_TRUE(FileExists("empty/" + Page("ADAMS")));
}

TEST_F(PublishTest, LeftoversOfDeadPublishesAreRemoved) {
  WriteScoresFile(Club());
  const std::string alive = std::to_string(getppid());
  const std::vector<std::string> names = {"site.new-999999999", "site.old-999999998", "site.new-" + alive,
                                         "site.new-x1", "sites.new-999999999", "site.old-" + std::to_string(getpid())};
  for (const std::string& name : names) {
    fs::create_directories(name + "/golfers");
    WriteFile(name + "/golfers/A.html", "half a site");
  }
  fs::create_directory_symlink(Dir + "/site.new-" + alive, "site.old-999999997");
  const CommandResult r = Publish();
  ASSERT_EQ(r.Status, 0) << r.Err;
  // Of a running process, or not named as a publish names them: kept. A link
  // is removed, not what it names.
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(".")) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"Scores.Ran", "History.db", "site", "site.new-" + alive, "site.new-x1",
                                         "sites.new-999999999"}));
  EXPECT_TRUE(FileExists("site.new-" + alive + "/golfers/A.html"));
}

TEST_F(PublishTest, UsageErrors) {
  WriteScoresFile(Club());
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"publish"}, "publish needs the folder to write the site to: publish DIR"},
      {{"publish", "a", "b"}, "publish writes one folder; 'b' is one too many"},
      {{"publish", "--frob", "site"}, "unknown option --frob"},
      {{"publish", "site", "--club"}, "option --club needs a value"},
      {{"publish", "site", "--club", "Caf\xE9"}, "--club takes a name of UTF-8 text without control characters"},
      {{"publish", "site", "--club", "Tab\tClub"}, "--club takes a name of UTF-8 text without control characters"},
  };
  for (const auto& [args, reason] : cases) {
    const CommandResult r = RunCommandLine(args);
    EXPECT_EQ(r.Status, 2) << reason;
    EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')), std::string("parlenza: ") + reason);
    EXPECT_FALSE(FileExists("site"));
  }
  // No records file: nothing made.
  fs::remove("Scores.Ran");
  const CommandResult r = Publish();
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "parlenza: Cannot open Scores.Ran: No such file or directory\n");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  EXPECT_FALSE(FileExists("site"));
}

}  // namespace

// `parlenza publish DIR [--club NAME]`: the club's handicap list as a static
// web site, no script and no server needed: DIR/index.html, every golfer in
// key-name order with the Handicap Index and the course handicaps from the
// first course's tee sets for men; DIR/golfers/XX/NAME.html, one a golfer
// (XX the folder of the name, cli/html.h), with
// the scores held and a chart of the index over the last two years; and
// DIR/style.css, for the screen, a phone and A4 paper. The pages carry what
// the association publishes of a golfer (names, index, scores), never the
// club's own: no start date, no handicap of the old method, no marks.
//
// Reads only, as handicaps does; the site is written whole beside DIR and
// swapped into its place (files/site.h), the pages formed and written side
// by side.
#include <getopt.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "cli/command.h"
#include "cli/csv.h"
#include "cli/html.h"
#include "cli/indexchart.h"
#include "cli/records.h"
#include "cli/sidebyside.h"
#include "files/site.h"
#include "console/cp437.h"
#include "console/forms.h"
#include "handicap/calendar.h"
#include "handicap/playing.h"
#include "handicap/whs_history.h"
#include "store/history.h"
#include "store/record.h"

namespace {

const char* const GolfersFolder = "golfers";
// A golfer's page, its folder and itself, to the top of the site.
const char* const GolferPageUp = "../../";
// Shown for an index or a handicap there is none of.
constexpr const char* NoneMark = "\u2013";

const char* const StyleSheet = R"(body {
  font-family: system-ui, -apple-system, "Segoe UI", Roboto, Helvetica, Arial, sans-serif;
  line-height: 1.4; color: #1b1b1b; background: #fff;
  margin: 0 auto; max-width: 72rem; padding: 0.75rem;
}
h1 { font-size: 1.5rem; margin: 0.25rem 0 0.5rem; }
h2 { font-size: 1.2rem; margin: 1.5rem 0 0.5rem; }
a { color: #0b5394; }
/* A table wider than a phone scrolls sideways in its box, the page does not. */
.wide { overflow-x: auto; max-width: 100%; }
table { border-collapse: collapse; font-size: 0.95rem; }
caption { text-align: left; font-weight: 600; padding: 0.25rem 0; }
th, td { padding: 0.3rem 0.55rem; border-bottom: 1px solid #ccc; text-align: left; white-space: nowrap; }
thead th { background: #e8f0e8; border-bottom: 2px solid #555; vertical-align: bottom; }
.num { text-align: right; font-variant-numeric: tabular-nums; }
tbody tr:nth-child(even) { background: #f6f6f6; }
table.scores td { text-align: right; font-variant-numeric: tabular-nums; }
table.scores td:last-child { text-align: left; }
table.scores tbody th { font-weight: normal; }
table.scores tr.counts th, table.scores tr.counts td { font-weight: 700; }
dl.facts { display: grid; grid-template-columns: max-content auto; gap: 0.2rem 1rem; }
dl.facts dt { font-weight: 600; }
dl.facts dd { margin: 0; }
figure { margin: 0; }
svg.chart { display: block; width: 100%; max-width: 40rem; height: auto; }
svg.chart text { font-size: 13px; fill: #333; }
footer { margin-top: 1.5rem; font-size: 0.85rem; color: #555; }
@media (max-width: 40rem) {
  body { padding: 0.5rem; }
  th, td { padding: 0.25rem 0.4rem; }
  /* Narrow heads, and a caption kept to the screen when the table is wider. */
  table.scores thead th { white-space: normal; }
  caption { max-width: calc(100vw - 1rem); }
}
@page { size: A4; margin: 12mm; }
@media print {
  body { max-width: none; padding: 0; font-size: 9pt; color: #000; }
  *, *::before, *::after { background: transparent !important; box-shadow: none !important; }
  a { color: #000; text-decoration: none; }
  nav { display: none; }
  .wide { overflow: visible; }
  table { width: 100%; font-size: 8.5pt; }
  /* The column heads again on every sheet, no golfer cut across two. */
  thead { display: table-header-group; }
  tr { break-inside: avoid; }
  th, td { border-bottom: 0.5pt solid #999; }
}
)";

// A name for the pages' heads: UTF-8 with no control character (a page
// may hold neither a broken sequence nor one of those).
bool PrintableText(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t ch;
    if (!Utf8Next(text, i, ch) || ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) return false;
  }
  return true;
}

// A tee set of the first course, its numbers read.
struct PublishedTee {
  std::string Name;
  TypedDecimal Slope, Rating;
  int Par = 0;
};

struct Golfer {
  GolferRecord Record;
  const HistoryIndex* Index = nullptr;
  std::string Page;                     // "XX/NAME": its path in the golfers folder, without ".html"
  std::size_t FirstRow = 0, EndRow = 0;  // its scores held, in the run's Rows
};

struct PublishRun {
  std::string Club;  // UTF-8, "" when not given
  int Today = 0;
  std::string Course;  // "" with no tee sets of men on it
  std::vector<PublishedTee> Tees;
  std::vector<Golfer> Golfers;
  std::vector<HistoryScore> Rows;
  std::unordered_map<std::string, HistoryIndex> Indexes;  // each Golfer's Index is here
};

// The tee sets for men of the course of the first tee set, in the order
// imported. false, with the reason, for one whose numbers cannot be read.
bool FirstCourseTees(const std::vector<HistoryTee>& tees, PublishRun& run, std::string& failure) {
  if (tees.empty()) return true;
  const std::string course = UpperCase(tees[0].Course);
  for (const HistoryTee& tee : tees) {
    if (tee.Gender != 'M' || UpperCase(tee.Course) != course) continue;
    PublishedTee t;
    t.Name = tee.Tee;
    t.Par = tee.Par;
    if (!ReadTypedDecimal(tee.Slope, t.Slope) || !ReadTypedDecimal(tee.Rating, t.Rating)) {
      failure = std::string(HistoryFileName) + " holds a tee set whose rating or slope is not a decimal number: '" +
                tee.Rating + "', '" + tee.Slope + "'";
      return false;
    }
    run.Tees.push_back(std::move(t));
  }
  if (!run.Tees.empty()) run.Course = tees[0].Course;
  return true;
}

// "Smith, John", or whichever of the two there is; the key name when the
// record has neither.
std::string NameText(const GolferRecord& r) {
  const std::string last = CsvText(r.LastName, sizeof r.LastName), first = CsvText(r.FirstName, sizeof r.FirstName);
  if (!last.empty() && !first.empty()) return last + ", " + first;
  if (!last.empty() || !first.empty()) return last + first;
  const std::string key = CsvText(r.KeyName, sizeof r.KeyName);
  return key.empty() ? "(no name)" : key;
}

std::string DateTime(int day, const std::string& text) {
  return "<time datetime=\"" + IsoDate(day) + "\">" + text + "</time>";
}

std::string PageHead(const std::string& title, const char* up) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += SiteGeneratorMeta;
  out += "\n<title>" + title + "</title>\n<link rel=\"stylesheet\" href=\"" + up + "style.css\">\n</head>\n<body>\n";
  return out;
}

std::string ListTitle(const PublishRun& run) {
  return run.Club.empty() ? "Handicap Index list" : HtmlText(run.Club) + ": Handicap Index list";
}

std::string PageFoot(const PublishRun& run) {
  return "<footer><p>Published " + DateTime(run.Today, IsoDate(run.Today)) +
         " from the club&#39;s records.</p></footer>\n</body>\n</html>\n";
}

// ---- index.html ----

std::string IndexPage(const PublishRun& run) {
  const std::string today = DateTime(run.Today, WrittenDate(run.Today)) + " (" + IsoDate(run.Today) + ")";
  std::string out = PageHead(ListTitle(run), "");
  out += "<header>\n<h1>" + ListTitle(run) + "</h1>\n<p>The list of " + today + ": the World Handicap System";
  out += " Handicap Index of each of the " + std::to_string(run.Golfers.size()) +
         (run.Golfers.size() == 1 ? " golfer" : " golfers") + " after every score held.";
  if (!run.Tees.empty()) {
    out += " Course handicaps are those of ";
    AppendHtml(out, run.Course);
    out += ", from its tees for men (gender M): index \u00d7 slope \u00f7 113 + (course rating \u2212 par),"
           " rounded to a whole number; a plus handicap is shown as +2.";
  }
  out += "</p>\n</header>\n<main>\n<div class=\"wide\">\n<table class=\"list\">\n<caption>Handicap Index of each"
         " golfer, in key-name order</caption>\n";
  const std::string span = std::to_string(run.Tees.size());
  const char* rows = run.Tees.empty() ? "" : " rowspan=\"2\"";
  if (!run.Tees.empty()) out += "<colgroup span=\"4\"></colgroup><colgroup span=\"" + span + "\"></colgroup>\n";
  out += "<thead>\n<tr>";
  for (const char* head : {"Name", "Key name", "Handicap Index", "Adjustment"}) {
    out += std::string("<th scope=\"col\"") + rows + ">" + head + "</th>";
  }
  if (!run.Tees.empty()) {
    out += "<th scope=\"colgroup\" colspan=\"" + span + "\">Course handicap, ";
    AppendHtml(out, run.Course);
    out += " (men)</th></tr>\n<tr>";
    for (const PublishedTee& tee : run.Tees) {
      out += "<th scope=\"col\" class=\"num\">";
      AppendHtml(out, tee.Name);
      out += "</th>";
    }
  }
  out += "</tr>\n</thead>\n<tbody>\n";
  out.reserve(out.size() + run.Golfers.size() * (160 + 24 * run.Tees.size()));
  for (const Golfer& g : run.Golfers) {
    const HistoryIndex& index = *g.Index;
    out += "<tr><th scope=\"row\"><a href=\"" + std::string(GolfersFolder) + "/" + g.Page + ".html\">";
    AppendHtml(out, NameText(g.Record));
    out += "</a></th><td>";
    AppendHtmlField(out, g.Record.KeyName, sizeof g.Record.KeyName);
    out += "</td><td class=\"num\">" + (index.HasIndex ? IndexText(index.Index) : NoneMark) + "</td><td>";
    AppendHtml(out, index.HasIndex ? index.Adjustment : "");
    out += "</td>";
    for (const PublishedTee& tee : run.Tees) {
      int course = 0, playing = 0;
      const bool has = index.HasIndex &&
                       PlayingHandicaps(index.Index, tee.Slope, tee.Rating, tee.Par, FullAllowance, course, playing);
      out += "<td class=\"num\">" + (has ? StrokesText(course) : NoneMark) + "</td>";
    }
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n</div>\n</main>\n" + PageFoot(run);
  return out;
}

// ---- golfers/NAME.html ----

std::string ScoresTable(const std::vector<HistoryScore>& rows, std::size_t first, std::size_t end,
                        const WhsHistoryResult& result) {
  std::string out =
      "<div class=\"wide\">\n<table class=\"scores\">\n<caption>Scores held, in the order played; those in bold"
      " count in the Handicap Index</caption>\n<thead>\n<tr><th scope=\"col\">Date</th><th scope=\"col\""
      " class=\"num\">Score</th><th scope=\"col\" class=\"num\">Course rating</th><th scope=\"col\""
      " class=\"num\">Slope</th><th scope=\"col\" class=\"num\">PCC</th><th scope=\"col\""
      " class=\"num\">Differential</th><th scope=\"col\">Counts</th></tr>\n</thead>\n<tbody>\n";
  std::size_t played = 0;  // the row's place among those with a differential
  for (std::size_t i = first; i < end; ++i) {
    const HistoryScore& row = rows[i];
    bool counts = false;
    if (row.HasDifferential) {
      counts = played < result.Counted.size() && result.Counted[played];
      ++played;
    }
    out += counts ? "<tr class=\"counts\">" : "<tr>";
    // The numbers are aligned by the style sheet, not by a class a cell:
    // a club's pages are many.
    out += "<th scope=\"row\">" + IsoDate(row.PlayedOn) + "</th><td>" + std::to_string(row.Score) + "</td><td>" +
           CsvRealText(row.Rating) + "</td><td>" + CsvRealText(row.Slope) + "</td><td>" + std::to_string(row.Pcc) +
           "</td><td>" + (row.HasDifferential ? TenthsText(row.Differential) : NoneMark) + "</td><td>" +
           (counts ? "yes" : "no") + "</td></tr>\n";
  }
  return out + "</tbody>\n</table>\n</div>\n";
}

// The chart's window starts on the same date two years back (28 February
// for a 29th).
int TwoYearsBefore(int day) {
  int year, month, dayOfMonth;
  CalendarDate(day, year, month, dayOfMonth);
  if (month == 2 && dayOfMonth == 29) dayOfMonth = 28;
  return CalendarDay(year - 2, month, dayOfMonth);
}

std::string GolferPage(const PublishRun& run, const Golfer& g) {
  const GolferRecord& r = g.Record;
  const HistoryIndex& index = *g.Index;
  std::vector<WhsPlayed> played;
  for (std::size_t i = g.FirstRow; i < g.EndRow; ++i) {
    if (run.Rows[i].HasDifferential) played.push_back({run.Rows[i].PlayedOn, run.Rows[i].Differential});
  }
  WhsHistoryResult result;
  if (!played.empty()) WhsReviseHistory(played, result);

  const std::string name = HtmlText(NameText(r));
  std::string out;
  // A page of twenty scores is some 5 kB.
  out.reserve(4096 + 256 * (g.EndRow - g.FirstRow));
  out += PageHead(name + " \u2013 " + ListTitle(run), GolferPageUp);
  out += "<nav><a href=\"" + std::string(GolferPageUp) + "index.html\">" + ListTitle(run) +
         "</a></nav>\n<main>\n<h1>" + name + "</h1>\n<dl class=\"facts\">\n<dt>Key name</dt><dd>";
  AppendHtmlField(out, r.KeyName, sizeof r.KeyName);
  out += "</dd>\n<dt>Handicap Index</dt><dd>" + (index.HasIndex ? IndexText(index.Index) : std::string("none")) +
         "</dd>\n";
  if (index.HasLow) out += "<dt>Low Handicap Index</dt><dd>" + IndexText(index.Low) + "</dd>\n";
  if (index.HasIndex && !index.Adjustment.empty()) {
    out += "<dt>Adjustment</dt><dd>";
    AppendHtml(out, index.Adjustment);
    out += "</dd>\n";
  }
  out += "<dt>As of</dt><dd>" + DateTime(run.Today, WrittenDate(run.Today)) + "</dd>\n</dl>\n";

  out += "<h2>Handicap Index over the last two years</h2>\n";
  std::vector<IndexStep> steps;
  for (const WhsRevision& revision : result.Revisions) {
    if (revision.HasIndex) steps.push_back({revision.Day, revision.Index});
  }
  const std::string chart = IndexChartSvg(steps, TwoYearsBefore(run.Today), run.Today);
  out += chart.empty() ? "<p>No Handicap Index in the last two years.</p>\n" : "<figure>\n" + chart + "</figure>\n";

  out += "<h2>Scores</h2>\n";
  out += g.FirstRow == g.EndRow ? "<p>No scores held.</p>\n" : ScoresTable(run.Rows, g.FirstRow, g.EndRow, result);
  out += "</main>\n" + PageFoot(run);
  return out;
}

// The golfers in key-name order, each with its index, its rows and the
// name of its page: a key name held twice gets "-2", "-3", ... after the
// second and later (no name made from a key has a "-").
bool GatherGolfers(PublishRun& run, std::string& failure) {
  ScoresFileBytes file;
  std::vector<HistoryTee> tees;
  std::vector<HistoryGolferScores> withScores;
  if (!ReadScoresBytes(file, failure) || !ReadCurrentIndexes(file, run.Indexes, failure) ||
      !HistoryTees(tees, failure) || !FirstCourseTees(tees, run, failure) ||
      !HistoryScoresHeld(withScores, run.Rows, failure)) {
    return false;
  }
  std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> rowsOf;
  rowsOf.reserve(withScores.size());
  for (std::size_t i = 0; i < withScores.size(); ++i) {
    rowsOf.emplace(std::move(withScores[i].KeyName), std::make_pair(i == 0 ? 0 : withScores[i - 1].End, withScores[i].End));
  }
  std::unordered_map<std::string, int> seen;
  const std::vector<int> order = KeyNameOrder(file);
  run.Golfers.resize(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    Golfer& g = run.Golfers[i];
    DecodeRecord(file.Record(order[i]), g.Record);
    g.Index = &IndexOfGolfer(run.Indexes, g.Record);
    const std::string key(g.Record.KeyName, sizeof g.Record.KeyName);
    std::string page = GolferPageName(g.Record.KeyName, sizeof g.Record.KeyName);
    const int n = ++seen[key];
    if (n > 1) page += "-" + std::to_string(n);
    g.Page = GolferPageFolder(page) + "/" + page;
    const auto rows = rowsOf.find(key);
    if (rows != rowsOf.end()) std::tie(g.FirstRow, g.EndRow) = rows->second;
  }
  return true;
}

// The site's files: the style sheet, the list, then the golfers' pages,
// each formed from the run alone (only read: they are formed side by side).
void FormSiteFile(const PublishRun& run, std::size_t i, SiteFile& file) {
  if (i == 0) {
    file.Path = "style.css";
    file.Text = StyleSheet;
  } else if (i == 1) {
    file.Path = "index.html";
    file.Text = IndexPage(run);
  } else {
    const Golfer& golfer = run.Golfers[i - 2];
    file.Path = std::string(GolfersFolder) + "/" + golfer.Page + ".html";
    file.Text = GolferPage(run, golfer);
  }
}

// The folders: the golfers' folder, then those of its folders that hold a
// page, in order.
std::vector<std::string> SiteFolders(const PublishRun& run) {
  std::vector<bool> used(GolferPageFolders);
  for (const Golfer& g : run.Golfers) used[std::stoul(g.Page.substr(0, 2), nullptr, 16)] = true;
  std::vector<std::string> folders = {GolfersFolder};
  for (std::size_t f = 0; f < GolferPageFolders; ++f) {
    if (used[f]) folders.push_back(std::string(GolfersFolder) + "/" + GolferPageFolderName(f));
  }
  return folders;
}

}  // namespace

int RunPublish(int argc, char** argv) {
  PublishRun run;
  OptionReader options("publish", argc, argv);
  for (int c; (c = options.Next()) != -1;) {
    if (c != 'c') return options.Stop(c);
    run.Club = optarg;
    if (!PrintableText(run.Club)) return UsageError("--club takes a name of UTF-8 text without control characters");
  }
  if (optind >= argc) return UsageError("publish needs the folder to write the site to: publish DIR");
  if (argc - optind > 1) {
    return UsageError(std::string("publish writes one folder; '") + argv[optind + 1] + "' is one too many");
  }
  const std::string dir = UserPath(argv[optind]);
  std::string failure;
  // Refused before the club is read, not after.
  if (!SiteTargetUsable(dir, failure) || !GatherGolfers(run, failure)) {
    CommandMessage(failure);
    return 1;
  }
  run.Today = HistoryToday();
  const bool written = WriteSite(dir, SiteFolders(run), 2 + run.Golfers.size(),
                                 [&run](std::size_t i, SiteFile& file) { FormSiteFile(run, i, file); }, failure);
  for (std::size_t from = 0; from < failure.size();) {
    const std::size_t end = std::min(failure.find('\n', from), failure.size());
    CommandMessage(failure.substr(from, end - from));
    from = end + 1;
  }
  if (!written) return 1;
  const std::size_t n = run.Golfers.size();
  return WriteStandardOutput("Published " + std::to_string(n) + (n == 1 ? " golfer" : " golfers") + " to " +
                             argv[optind] + ".\n")
             ? 0
             : 1;
}

namespace {
const CommandOption PublishOptions[] = {{"club", 0, "NAME", "the club's name in the pages' headings", 'c'}};
}  // namespace

const CommandEntry PublishCommand = {.Name = "publish",
                                     .Synopsis = "DIR [--club NAME]",
                                     .Summary = "the handicap list and each golfer's page as a static web site",
                                     .Options = PublishOptions,
                                     .Run = RunPublish};

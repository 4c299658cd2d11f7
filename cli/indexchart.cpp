#include "cli/indexchart.h"

#include <algorithm>
#include <cstdint>

#include "cli/html.h"
#include "handicap/calendar.h"

namespace {

// The drawing, in pixels of the view box: the plot between the margins,
// room on the left for the index labels and below for the months.
constexpr int Width = 480, Height = 224;
constexpr int Left = 44, Right = 466, Top = 12, Bottom = 188;

// Label steps in tenths, the smallest first.
constexpr int LabelSteps[] = {5, 10, 20, 50, 100, 200, 500, 1000};
constexpr int MostIntervals = 5;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// A coordinate held in tenths of a pixel (never below 0) as SVG text:
// integers only, so no locale can put a comma in it.
std::string Coord(int64_t tenths) {
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text;
}

// a + (b - a) * part / whole, in tenths of a pixel, rounded.
int64_t Between(int a, int b, int64_t part, int64_t whole) {
  return a * 10 + FloorDiv(2 * part * (b - a) * 10 + whole, 2 * whole);
}

struct Scale {
  int FromDay, ToDay;
  int Low, High;  // tenths at the bottom and the top
  int64_t X(int day) const { return Between(Left, Right, day - FromDay, ToDay - FromDay); }
  int64_t Y(int tenths) const { return Between(Bottom, Top, tenths - Low, High - Low); }
};

// A label at x, y; anchor "" to take the one of the group it is in.
void AppendLabel(std::string& out, int64_t x, int64_t y, const char* anchor, const std::string& text) {
  out += "<text x=\"" + Coord(x) + "\" y=\"" + Coord(y) + "\"";
  if (anchor != nullptr) out += std::string(" text-anchor=\"") + anchor + "\"";
  out += ">";
  AppendHtml(out, text);
  out += "</text>\n";
}

}  // namespace

std::string IndexChartSvg(const std::vector<IndexStep>& steps, int fromDay, int toDay) {
  std::vector<IndexStep> shown;
  for (const IndexStep& step : steps) {
    if (step.Day > toDay) break;
    if (step.Day <= fromDay) shown.clear();
    else if (!shown.empty() && shown.back().Tenths == step.Tenths) continue;  // no change to draw
    shown.push_back({std::max(step.Day, fromDay), step.Tenths});
  }
  if (shown.empty()) return "";
  int lowest = shown[0].Tenths, highest = shown[0].Tenths;
  for (const IndexStep& step : shown) {
    lowest = std::min(lowest, step.Tenths);
    highest = std::max(highest, step.Tenths);
  }
  int label = LabelSteps[std::size(LabelSteps) - 1];
  for (int s : LabelSteps) {
    if (CeilDiv(highest, s) - FloorDiv(lowest, s) <= MostIntervals) {
      label = s;
      break;
    }
  }
  Scale scale{fromDay, toDay, static_cast<int>(FloorDiv(lowest, label) * label),
              static_cast<int>(CeilDiv(highest, label) * label)};
  // A flat line sits in the middle.
  if (scale.Low == scale.High) {
    scale.Low -= label;
    scale.High += label;
  }

  const std::string from = IsoDate(fromDay), to = IsoDate(toDay);
  const std::string range = lowest == highest ? IndexText(lowest) + " throughout"
                                              : "between " + IndexText(lowest) + " and " + IndexText(highest) + ", " +
                                                    IndexText(shown.back().Tenths) + " at the end";
  std::string out = "<svg class=\"chart\" viewBox=\"0 0 " + std::to_string(Width) + " " + std::to_string(Height) +
                    "\" role=\"img\" aria-label=\"";
  // The label tells what the line shows, from the first index drawn.
  AppendHtml(out, "Handicap Index from " + IsoDate(shown[0].Day) + " to " + to + ": " + range);
  out += "\">\n<title>Handicap Index, " + from + " to " + to + "</title>\n<desc>";
  for (std::size_t i = 0; i < shown.size(); ++i) {
    out += (i == 0 ? "" : "; ") + IndexText(shown[i].Tenths) + " from " + IsoDate(shown[i].Day);
  }
  out += ".</desc>\n";

  // The grid across at each label of the index, the labels left of it.
  std::string grid, labels;
  for (int v = scale.Low; v <= scale.High; v += label) {
    const int64_t y = scale.Y(v);
    grid += "M" + std::to_string(Left) + " " + Coord(y) + "H" + std::to_string(Right);
    AppendLabel(labels, (Left - 6) * 10, y + 40, nullptr, IndexText(v));
  }
  out += "<path stroke=\"#d0d0d0\" d=\"" + grid + "\"/>\n<g text-anchor=\"end\">\n" + labels + "</g>\n";
  // The axes, with ticks and labels at the first of January and July.
  std::string axes = "M" + std::to_string(Left) + " " + std::to_string(Top) + "V" + std::to_string(Bottom) + "H" +
                     std::to_string(Right);
  int firstYear, month, day, lastYear;
  CalendarDate(fromDay, firstYear, month, day);
  CalendarDate(toDay, lastYear, month, day);
  for (int year = firstYear; year <= lastYear; ++year) {
    for (int m : {1, 7}) {
      const int at = CalendarDay(year, m, 1);
      if (at < fromDay || at > toDay) continue;
      const int64_t x = scale.X(at);
      axes += "M" + Coord(x) + " " + std::to_string(Bottom) + "v5";
      const char* anchor = x < (Left + 26) * 10 ? "start" : x > (Right - 26) * 10 ? "end" : "middle";
      AppendLabel(out, x, (Bottom + 24) * 10, anchor, MonthText(at));
    }
  }
  out += "<path fill=\"none\" stroke=\"#333\" d=\"" + axes + "\"/>\n";

  // The step line: each index held until the next takes over.
  out += "<path class=\"line\" fill=\"none\" stroke=\"#1a6e3a\" stroke-width=\"2.5\" d=\"M" +
         Coord(scale.X(shown[0].Day)) + " " + Coord(scale.Y(shown[0].Tenths));
  for (std::size_t i = 1; i < shown.size(); ++i) {
    out += "H" + Coord(scale.X(shown[i].Day)) + "V" + Coord(scale.Y(shown[i].Tenths));
  }
  out += "H" + Coord(scale.X(toDay)) + "\"/>\n</svg>\n";
  return out;
}

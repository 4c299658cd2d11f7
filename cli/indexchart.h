#pragma once
// The chart of a golfer's Handicap Index on the published site: a step line
// of the index by date, as inline SVG with its text alternative.
#include <string>
#include <vector>

// An index in effect from Day (a day number) on, in tenths.
struct IndexStep {
  int Day;
  int Tenths;
};

// The index from fromDay to toDay (fromDay < toDay), of steps in order of
// day: the last one before fromDay is the one in effect at its start, those
// after toDay are left out. The y axis is labelled at a round step (0.5,
// 1.0, 2.0, 5.0, ...) giving at most five intervals, the x axis at the first
// of January and July. The svg element has role="img" and an aria-label
// giving the dates the line covers and the range of the index, with a
// <title> naming the window and a <desc> listing every change. "" when no
// step falls in the window.
std::string IndexChartSvg(const std::vector<IndexStep>& steps, int fromDay, int toDay);

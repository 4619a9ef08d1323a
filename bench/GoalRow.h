#pragma once

// One line for a figure that has a goal, in a form both a reader and a script
// can take: the measured value beside its goal, and the ratio against the
// anchor measured in the same run beside the ratio's goal. Every goal is an
// upper bound. Example:
//   GOAL documents-totals-200k: 14.20 ms (goal <= 20.00 ms: met); ratio 1.18 against documents-totals-20k 12.03 ms (goal <= 1.50: met)
// A figure with no anchor leaves the ratio part out (anchor empty).
#include <cstdio>
#include <string>

struct GoalRow
{
    std::string name;      // a short stable key: letters, digits, '-'
    double value = 0;      // the measured figure
    std::string unit;      // "ms", "us", "s", "MB", ...
    double goal = 0;       // value must not exceed it (0: no goal of its own)
    std::string anchor;    // the figure the ratio is taken against (empty: none)
    double anchorValue = 0;
    double ratioGoal = 0;  // value / anchorValue must not exceed it (0: none)
};

inline const char *goalVerdict(double value, double goal)
{
    return value <= goal ? "met" : "MISSED";
}

inline void printGoalRow(const GoalRow &row)
{
    std::printf("GOAL %s: %.2f %s", row.name.c_str(), row.value, row.unit.c_str());
    if (row.goal > 0)
        std::printf(" (goal <= %.2f %s: %s)", row.goal, row.unit.c_str(),
                    goalVerdict(row.value, row.goal));
    if (!row.anchor.empty() && row.anchorValue > 0) {
        const double ratio = row.value / row.anchorValue;
        std::printf("; ratio %.2f against %s %.2f %s", ratio, row.anchor.c_str(),
                    row.anchorValue, row.unit.c_str());
        if (row.ratioGoal > 0)
            std::printf(" (goal <= %.2f: %s)", row.ratioGoal, goalVerdict(ratio, row.ratioGoal));
    }
    std::printf("\n");
    std::fflush(stdout);
}

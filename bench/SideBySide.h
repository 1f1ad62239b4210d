#pragma once
// Side-by-side measurements for the benchmarks that compare a path of the application with a
// baseline measured in the same run (rounds interleaved, so that the load of the machine
// weighs on both alike): samples, their median and spread, and one line per comparison:
//   RESULT <what> measured <median> baseline <median> ratio <r> goal <g> met|MISSED
// which is what the README's benchmark table is made from.

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace qbbench {

struct Samples {
    std::vector<double> values;

    void add(double v) { values.push_back(v); }
    bool empty() const { return values.empty(); }
    // The value below which the fraction p of the samples lies (p 0.5: the median).
    double quantile(double p) const
    {
        if (values.empty())
            return 0;
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const double at = p * double(sorted.size() - 1);
        const size_t low = size_t(std::floor(at));
        const size_t high = std::min(sorted.size() - 1, low + 1);
        return sorted[low] + (sorted[high] - sorted[low]) * (at - double(low));
    }
    double median() const { return quantile(0.5); }
    double min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// Prints the comparison of two sample sets by a statistic (the median unless told otherwise)
// and returns whether the ratio is within the goal.
inline bool report(const char* what, const Samples& measured, const Samples& baseline, const char* unit, double goal,
                   double p = 0.5)
{
    const double m = measured.quantile(p);
    const double b = baseline.quantile(p);
    const double ratio = b > 0 ? m / b : 0;
    const bool met = ratio > 0 && ratio <= goal;
    printf("%-34s %10.3f %s (%.3f..%.3f)  baseline %10.3f %s (%.3f..%.3f)  ratio %.2f  goal <= %.2f  %s\n", what, m,
           unit, measured.min(), measured.max(), b, unit, baseline.min(), baseline.max(), ratio, goal,
           met ? "met" : "MISSED");
    printf("RESULT %s measured %.4g baseline %.4g ratio %.3f goal %.2f %s\n", QString::fromUtf8(what).replace(u' ', u'_').toUtf8().constData(), m, b,
           ratio, goal, met ? "met" : "MISSED");
    fflush(stdout);
    return met;
}

} // namespace qbbench

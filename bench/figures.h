// The figures a benchmark program checks against its goals. Each figure is one
// line on standard output that scripts/bench gathers into its table:
//
//   FIGURE<TAB>name<TAB>measured<TAB>goal<TAB>met|MISSED|info
//
// (info: a figure shown beside the others, with no goal.)
// A program that checks figures exits non-zero when any of them misses its goal.
#pragma once
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

class Figures {
public:
    // A ratio against a baseline, met when at most `limit`.
    void ratio(const std::string& name, double measured, double limit,
               const std::string& detail = {}) {
        char m[64], g[64];
        std::snprintf(m, sizeof m, "%.2fx", measured);
        std::snprintf(g, sizeof g, "<= %.2gx", limit);
        add(name, m, g, measured <= limit, detail);
    }
    // A time in milliseconds, met when below `limitMs`.
    void timeBelow(const std::string& name, double ms, double limitMs,
                   const std::string& detail = {}) {
        char m[64], g[64];
        std::snprintf(m, sizeof m, "%.3f ms", ms);
        std::snprintf(g, sizeof g, "< %g ms", limitMs);
        add(name, m, g, ms < limitMs, detail);
    }
    // A count, met when at most `limit`.
    void countAtMost(const std::string& name, double measured, double limit,
                     const std::string& detail = {}) {
        char m[64], g[64];
        std::snprintf(m, sizeof m, "%g", measured);
        std::snprintf(g, sizeof g, "<= %g", limit);
        add(name, m, g, measured <= limit, detail);
    }
    // A ratio or a time shown for information beside the figures that have goals:
    // never missed.
    void infoRatio(const std::string& name, double measured, const std::string& detail = {}) {
        char m[64];
        std::snprintf(m, sizeof m, "%.2fx", measured);
        add(name, m, "-", true, detail, "info");
    }
    void info(const std::string& name, const std::string& measured,
              const std::string& detail = {}) {
        add(name, measured, "-", true, detail, "info");
    }
    void infoTime(const std::string& name, double ms, const std::string& detail = {}) {
        char m[64];
        std::snprintf(m, sizeof m, "%.3f ms", ms);
        add(name, m, "-", true, detail, "info");
    }
    // Exit status of the program: 0 when every figure met its goal.
    int status() const { return missed_ ? 1 : 0; }

private:
    void add(const std::string& name, const std::string& measured, const std::string& goal,
             bool met, const std::string& detail, const char* verdict = nullptr) {
        if (!met) ++missed_;
        std::printf("FIGURE\t%s\t%s\t%s\t%s\n", name.c_str(), measured.c_str(), goal.c_str(),
                    verdict ? verdict
                    : met   ? "met"
                            : "MISSED");
        if (!detail.empty()) std::printf("  %s\n", detail.c_str());
        std::fflush(stdout);
    }
    int missed_ = 0;
};

// Nanoseconds of one call of fn.
inline double nanos(const std::function<void()>& fn) {
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed());
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs `rounds` interleaved rounds of the measured work and its baseline and
// answers the medians (nanoseconds), so that both see the same machine load.
struct Pair {
    double measured = 0, baseline = 0;
    double ratio() const { return baseline > 0 ? measured / baseline : 0; }
};
// `untimed`, when given, runs after each measured round outside the clock.
inline Pair interleaved(int rounds, const std::function<void()>& measured,
                        const std::function<void()>& baseline,
                        const std::function<void()>& untimed = {}) {
    std::vector<double> m, b;
    m.reserve(size_t(rounds));
    b.reserve(size_t(rounds));
    for (int i = 0; i < rounds; ++i) {
        m.push_back(nanos(measured));
        if (untimed) untimed();
        b.push_back(nanos(baseline));
    }
    return {median(m), median(b)};
}

}  // namespace bench

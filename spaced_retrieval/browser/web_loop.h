// The browser loop's sleep: on a still screen the loop stops asking the
// browser for frames, and on waking it knows how many frames a loop that
// kept running would have stepped meanwhile.
#pragma once

namespace hwirodam {

// Times are the page's clock in milliseconds. A hidden page gives a running
// loop no frames, so time hidden is not counted either.
class LoopSleep {
  public:
    bool asleep() const { return asleep_; }
    void sleep(double now_ms);
    // The page was hidden or shown (also while awake: it may fall asleep hidden).
    void set_visible(bool visible, double now_ms);
    // Ends the sleep: the whole frames of `period_ms` that passed while the
    // page was visible. 0 when not asleep.
    long long wake(double now_ms, double period_ms);

  private:
    bool asleep_ = false;
    bool visible_ = true;
    // Visible time slept before the current stretch, and when it began.
    double counted_ms_ = 0.0;
    double since_ms_ = 0.0;
};

}  // namespace hwirodam

/*
 * Measures how long a sleeping loop stayed visible and turns that time into whole periods when it
 * wakes; hidden time is left out.
 */
#include "web_loop.h"

#include <algorithm>
#include <cmath>

namespace hwirodam {

void LoopSleep::sleep(double now_ms) {
    asleep_ = true;
    counted_ms_ = 0.0;
    since_ms_ = now_ms;
}

void LoopSleep::set_visible(bool visible, double now_ms) {
    if (asleep_ && visible_ && !visible) {
        counted_ms_ += std::max(0.0, now_ms - since_ms_);
    } else if (asleep_ && !visible_ && visible) {
        since_ms_ = now_ms;
    }
    visible_ = visible;
}

long long LoopSleep::wake(double now_ms, double period_ms) {
    if (!asleep_) {
        return 0;
    }
    asleep_ = false;
    const double ms = counted_ms_ + (visible_ ? std::max(0.0, now_ms - since_ms_) : 0.0);
    if (!(period_ms > 0.0)) {
        return 0;
    }
    // A partial period is dropped: 50 ms at a period of 20 gives 2.
    return static_cast<long long>(std::floor(ms / period_ms));
}

}  // namespace hwirodam

#pragma once
// Tells when a program that spins without waiting goes round a loop: the signatures of its poll
// points (what it drew and read between them) come again and again with one period. Such a
// program, the speed screen at a speed of nothing, takes a microsecond of the virtual clock a
// poll and all the drawing between them on the host; the virtual machine passes over whole
// rounds of it at once instead.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform {

class LoopWatch {
  public:
    // The longest round it looks for, in poll points.
    static constexpr std::size_t longest_round = 1 << 14;
    // However short the round, it must have repeated itself over this many poll points.
    static constexpr std::size_t fewest_repeated_points = 64;

    // Forgets what it has seen: something broke the loop.
    void reset();
    // The signature of the next poll point. Returns the length of the round in poll points once
    // the last three rounds have been alike point for point (and at least
    // `fewest_repeated_points` followed the one a round before), and 0 until then.
    std::size_t see(std::uint64_t signature);

  private:
    std::vector<std::uint64_t> seen_;
    std::unordered_map<std::uint64_t, std::size_t> last_seen_;
    std::size_t round_ = 0;     // the round being tried, 0 for none
    std::size_t repeated_ = 0;  // points in a row alike to the one a round before
};

}  // namespace platform

#pragma once
// A routine of the menus or the start-up, run on the menu screen at a speed with the game's
// pictures in their slots, as the game runs it; the screen is taken at the given times.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screen_checks.h"
#include "test_machine.h"

class MenuScreenRun : public ::testing::Test {
  protected:
    // `before` runs just before the routine, on the machine.
    void run(void (*routine)(), std::int32_t speed, const std::string& keys, double until,
             const std::vector<double>& times = {}, const std::function<void()>& before = {});

    platform::Picture shot(std::size_t i) const {
        return picture_of(machine->machine.screenshots().at(i).second);
    }
    platform::Picture screen() const { return machine->machine.screen.picture(); }

    std::unique_ptr<TestMachine> machine;
    // When the routine began and ended, in nanoseconds of the machine's clock; -1 if it did not.
    std::int64_t started = -1, ended = -1;
};

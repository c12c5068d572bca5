/*
 * Ends an unrunnable test as failed when CI is set and not empty, otherwise as skipped.
 */
#include "cannot_run.h"

#include <gtest/gtest.h>

#include <cstdlib>

void cannot_run_here(const std::string& why) {
    const char* ci = std::getenv("CI");
    if (ci && *ci) GTEST_FAIL() << why << " (CI is set: a test that cannot run fails)";
    GTEST_SKIP() << why;
}

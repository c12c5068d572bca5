#pragma once
// A test that cannot run on this computer (no X server to start, no namespace of its own) is
// skipped on a developer's, but fails in CI (CI set in the environment), where everything it
// needs is installed: there a skip would pass without testing anything.

#include <string>

// Said by a test (or its SetUp), which then returns.
void cannot_run_here(const std::string& why);

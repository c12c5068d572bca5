/*
 * Binds the three directories the tests use to paths from preprocessor macros.
 */
#include "test_machine.h"

const std::filesystem::path data_directory = KORVANEX_TEST_DATA_DIR;
const std::filesystem::path assets_directory = KORVANEX_TEST_ASSETS_DIR;
const std::filesystem::path recordings_directory = KORVANEX_TEST_RECORDINGS_DIR;

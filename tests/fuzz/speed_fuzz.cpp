// The speed file: the speed screen, left at once with ENTER, takes the count of the file's bytes
// before the first 255 and writes that many dashes back.

#include <algorithm>

#include "display/screens.h"
#include "fuzz_support.h"
#include "input/keyboard.h"
#include "input/speed_screen.h"

using fuzz::Bytes;

namespace {
// No delay product of the speed may overflow: the reader holds it to this.
constexpr std::size_t speed_limit = 53'687'091;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::write_file("speed.spa", {data, size});
    platform::VirtualSetup setup = fuzz::scratch_setup();
    setup.keys = platform::parse_key_script("0 down ENTER\n");
    setup.until = 60'000'000'000;
    std::int32_t speed = -1;
    fuzz::run_program(
        [&] {
            setkeyhandler();
            enter_menu_screen();
            speed = saada_nopeus();
        },
        std::move(setup));
    const std::size_t count = fuzz::before(fuzz::text_mode_read({data, size}), 255).size();
    FUZZ_CHECK(speed == static_cast<std::int32_t>(std::min(count, speed_limit)));
    FUZZ_CHECK(fuzz::read_file("speed.spa") == Bytes(static_cast<std::size_t>(speed), '-'));
    return 0;
}

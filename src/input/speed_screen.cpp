/*
 * Sets a delay value by eye or by measurement and keeps it as the length of a file. Each pass of
 * the main loop redraws the screen, waits for the current value and then tests the keys, so the
 * ball's pace shows a change at once. ENTER and CONTROL both lead to the same write, and the value
 * is returned even when that write fails.
 */
#include "input/speed_screen.h"

#include <cstdio>

#include "display/screens.h"
#include "input/delay.h"
#include "input/keyboard.h"
#include "input/scan_codes.h"
#include "platform/dos_file.h"
#include "platform/graphics.h"
#include "platform/runtime.h"
#include "state/settings_files.h"

namespace {

constexpr const char* speed_file = "speed.spa";
constexpr int end_mark = 255;
constexpr std::uint8_t dash = '-';
constexpr std::int32_t black = 0, blue = 1, green = 2, white = 15;
// The detection counts one-unit delays while the clock moves on by up to five seconds.
constexpr std::uint32_t detection_seconds = 5;
constexpr std::int32_t counts_per_unit = 138;

std::int32_t read_speed_file() {
    platform::DosFile file;
    if (!open_to_read(file, speed_file)) return default_speed;
    std::int32_t count = 0;
    // One count for each entry before the end of the data: 400 dashes give 400.
    while (count < highest_speed && file.get_until(end_mark) != platform::DosFile::end_of_data)
        ++count;
    file.close();
    return count;
}

void write_speed_file(std::int32_t speed) {
    platform::DosFile file;
    file.open_for_writing(speed_file);
    for (std::int32_t i = 0; i < speed; ++i)
        file.put(dash);
    if (!file.close())
        std::fprintf(stderr, "korvanex: could not write %s; the speed %d holds for this run only\n",
                     speed_file, speed);
}

std::int32_t detect_speed() {
    platform::GrFilledBox(0, 0, 320, 200, black);
    kirjoitaXY(1, 50, "Please wait about 5 to 10", green, black);
    kirjoitaXY(1, 70, "seconds... ", green, black);
    const std::time_t start = platform::time();
    std::int32_t count = 0;
    // Ends once the difference reaches 6 whole seconds. A clock set back makes it negative, which
    // the cast turns into a huge number, so the loop ends then too.
    while (static_cast<std::uint32_t>(platform::time() - start) <= detection_seconds) {
        viive(1);
        ++count;
    }
    // Integer division: 55200 counted waits give 400, fewer than 138 give 0.
    return count / counts_per_unit;
}

}  // namespace

std::int32_t saada_nopeus() {
    platform::GrFilledBox(0, 0, 320, 200, black);
    std::int32_t speed = read_speed_file();
    std::int32_t ball = 0;
    while (!key_down(scan::enter)) {
        platform::GrFilledBox(0, 30, 320, 47, green);
        platform::GrFilledBox(speed / 2, 30, speed / 2 + 1, 47, blue);
        kirjoitaXY(1, 50, "<FAST", green, black);
        kirjoitaXY(270, 50, "SLOW>", green, black);
        kirjoitaXY(1, 100, "Set speed with keys <- and -> ,", green, black);
        kirjoitaXY(1, 120, "press ENTER when you're ready.", green, black);
        kirjoitaXY(1, 140, "press CONTROL to do autodetection.", green, black);
        // The ball runs from 2 to 302; the next pass puts it at 10 and the step below at 12.
        if (ball > 300) ball = 10;
        ball += 2;
        platform::GrFilledCircle(ball, 170, 10, white);
        viive(speed);
        platform::GrFilledCircle(ball, 170, 10, black);
        if (key_down(scan::left)) --speed;
        if (key_down(scan::right)) ++speed;
        if (key_down(scan::ctrl)) {
            speed = detect_speed();
            break;
        }
    }
    write_speed_file(speed);
    return speed;
}

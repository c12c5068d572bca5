#include "platform/host/viewer_commands.h"

#include <utility>

namespace platform {

namespace {

// By USB usage: the key's name after each.
constexpr std::pair<KeyUsage, ViewerCommand> commands[] = {
    {0x2C, ViewerCommand::pause},       // space
    {0x0E, ViewerCommand::pause},       // k
    {0x4F, ViewerCommand::four_times},  // right
    {0x52, ViewerCommand::faster},      // up
    {0x2E, ViewerCommand::faster},      // equals, the plus key
    {0x57, ViewerCommand::faster},      // keypad plus
    {0x51, ViewerCommand::slower},      // down
    {0x2D, ViewerCommand::slower},      // minus
    {0x56, ViewerCommand::slower},      // keypad minus
    {0x50, ViewerCommand::back},        // left
    {0x0D, ViewerCommand::back},        // j
    {0x0F, ViewerCommand::forward},     // l
    {0x4B, ViewerCommand::last_wave},   // page up
    {0x13, ViewerCommand::last_wave},   // p
    {0x4E, ViewerCommand::next_wave},   // page down
    {0x11, ViewerCommand::next_wave},   // n
    {0x4A, ViewerCommand::to_start},    // home
    {0x4D, ViewerCommand::to_end},      // end
    {0x29, ViewerCommand::leave},       // escape
};

}  // namespace

ViewerCommand viewer_command(KeyUsage key) {
    for (const auto& [usage, command] : commands)
        if (usage == key) return command;
    return ViewerCommand::none;
}

}  // namespace platform

#include "platform/host/keyboard_map.h"

#include <array>
#include <utility>

namespace platform {

namespace {

struct Code {
    std::uint8_t make = 0;
    bool grey = false;  // sent with 0xE0
};

// By USB usage: the key's name after each.
constexpr std::pair<KeyUsage, Code> codes[] = {
    {0x29, {0x01}},        // escape
    {0x1E, {0x02}},        // 1
    {0x1F, {0x03}},        // 2
    {0x20, {0x04}},        // 3
    {0x21, {0x05}},        // 4
    {0x22, {0x06}},        // 5
    {0x23, {0x07}},        // 6
    {0x24, {0x08}},        // 7
    {0x25, {0x09}},        // 8
    {0x26, {0x0A}},        // 9
    {0x27, {0x0B}},        // 0
    {0x2D, {0x0C}},        // minus
    {0x2E, {0x0D}},        // equals
    {0x2A, {0x0E}},        // backspace
    {0x2B, {0x0F}},        // tab
    {0x14, {0x10}},        // q
    {0x1A, {0x11}},        // w
    {0x08, {0x12}},        // e
    {0x15, {0x13}},        // r
    {0x17, {0x14}},        // t
    {0x1C, {0x15}},        // y
    {0x18, {0x16}},        // u
    {0x0C, {0x17}},        // i
    {0x12, {0x18}},        // o
    {0x13, {0x19}},        // p
    {0x2F, {0x1A}},        // leftbracket
    {0x30, {0x1B}},        // rightbracket
    {0x28, {0x1C}},        // return
    {0xE0, {0x1D}},        // lctrl
    {0x04, {0x1E}},        // a
    {0x16, {0x1F}},        // s
    {0x07, {0x20}},        // d
    {0x09, {0x21}},        // f
    {0x0A, {0x22}},        // g
    {0x0B, {0x23}},        // h
    {0x0D, {0x24}},        // j
    {0x0E, {0x25}},        // k
    {0x0F, {0x26}},        // l
    {0x33, {0x27}},        // semicolon
    {0x34, {0x28}},        // apostrophe
    {0x35, {0x29}},        // grave
    {0xE1, {0x2A}},        // lshift
    {0x31, {0x2B}},        // backslash
    {0x1D, {0x2C}},        // z
    {0x1B, {0x2D}},        // x
    {0x06, {0x2E}},        // c
    {0x19, {0x2F}},        // v
    {0x05, {0x30}},        // b
    {0x11, {0x31}},        // n
    {0x10, {0x32}},        // m
    {0x36, {0x33}},        // comma
    {0x37, {0x34}},        // period
    {0x38, {0x35}},        // slash
    {0xE5, {0x36}},        // rshift
    {0x55, {0x37}},        // kp multiply
    {0xE2, {0x38}},        // lalt
    {0x2C, {0x39}},        // space
    {0x39, {0x3A}},        // capslock
    {0x3A, {0x3B}},        // f1
    {0x3B, {0x3C}},        // f2
    {0x3C, {0x3D}},        // f3
    {0x3D, {0x3E}},        // f4
    {0x3E, {0x3F}},        // f5
    {0x3F, {0x40}},        // f6
    {0x40, {0x41}},        // f7
    {0x41, {0x42}},        // f8
    {0x42, {0x43}},        // f9
    {0x43, {0x44}},        // f10
    {0x53, {0x45}},        // numlockclear
    {0x47, {0x46}},        // scrolllock
    {0x5F, {0x47}},        // kp 7
    {0x60, {0x48}},        // kp 8
    {0x61, {0x49}},        // kp 9
    {0x56, {0x4A}},        // kp minus
    {0x5C, {0x4B}},        // kp 4
    {0x5D, {0x4C}},        // kp 5
    {0x5E, {0x4D}},        // kp 6
    {0x57, {0x4E}},        // kp plus
    {0x59, {0x4F}},        // kp 1
    {0x5A, {0x50}},        // kp 2
    {0x5B, {0x51}},        // kp 3
    {0x62, {0x52}},        // kp 0
    {0x63, {0x53}},        // kp period
    {0x64, {0x56}},        // nonusbackslash
    {0x44, {0x57}},        // f11
    {0x45, {0x58}},        // f12
    {0x58, {0x1C, true}},  // kp enter
    {0xE4, {0x1D, true}},  // rctrl
    {0x54, {0x35, true}},  // kp divide
    {0xE6, {0x38, true}},  // ralt
    {0x4A, {0x47, true}},  // home
    {0x52, {0x48, true}},  // up
    {0x4B, {0x49, true}},  // pageup
    {0x50, {0x4B, true}},  // left
    {0x4F, {0x4D, true}},  // right
    {0x4D, {0x4F, true}},  // end
    {0x51, {0x50, true}},  // down
    {0x4E, {0x51, true}},  // pagedown
    {0x49, {0x52, true}},  // insert
    {0x4C, {0x53, true}},  // delete
    {0xE3, {0x5B, true}},  // lgui
    {0xE7, {0x5C, true}},  // rgui
    {0x65, {0x5D, true}},  // application
};

// The table by usage, made once.
const std::array<Code, usage::count>& code_table() {
    static const auto table = [] {
        std::array<Code, usage::count> t{};
        for (const auto& [key, code] : codes)
            t[key] = code;
        return t;
    }();
    return table;
}

}  // namespace

std::vector<std::uint8_t> set1_bytes(KeyUsage key, bool down) {
    if (key == usage::print_screen)
        return down ? std::vector<std::uint8_t>{0xE0, 0x2A, 0xE0, 0x37}
                    : std::vector<std::uint8_t>{0xE0, 0xB7, 0xE0, 0xAA};
    if (key == usage::pause)
        return down ? std::vector<std::uint8_t>{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}
                    : std::vector<std::uint8_t>{};
    if (key >= usage::count) return {};
    const Code code = code_table()[key];
    if (code.make == 0) return {};
    std::vector<std::uint8_t> bytes;
    if (code.grey) bytes.push_back(0xE0);
    bytes.push_back(down ? code.make : static_cast<std::uint8_t>(code.make | 0x80));
    return bytes;
}

}  // namespace platform

// The recording reader: any bytes are a recording or refused with a RecordingError, and a
// recording it accepts, written again, reads back as the same recording in the same bytes.
//
// The input is tried as it is, and sealed: taken as a recording's body and given the check
// digest a recording ends with (eight bytes, low first: the body's digest exclusive-or "KXR"),
// so that the fuzzer reaches past the digest into the body.

#include "fuzz_support.h"
#include "platform/recording/digest.h"
#include "platform/recording/recording.h"

namespace {

void check(std::span<const std::uint8_t> bytes) {
    platform::Recording recording;
    try {
        recording = platform::decode_recording(bytes);
    } catch (const platform::RecordingError&) {
        return;
    }
    const std::vector<std::uint8_t> written = platform::encode_recording(recording);
    const platform::Recording again = platform::decode_recording(written);
    FUZZ_CHECK(again == recording);
    FUZZ_CHECK(platform::encode_recording(again) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check({data, size});
    std::vector<std::uint8_t> sealed(data, data + size);
    const std::uint64_t digest = platform::digest_of({data, size}) ^ 0x4B5852;
    for (int i = 0; i < 8; ++i)
        sealed.push_back(static_cast<std::uint8_t>(digest >> (8 * i)));
    check(sealed);
    return 0;
}

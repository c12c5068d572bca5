// The DOS text-mode stream: what it reads from any file, up to any mark, and what it writes.

#include "fuzz_support.h"
#include "platform/dos_file.h"

using fuzz::Bytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    fuzz::write_file("text.dat", file);
    // The mark is a byte of the input itself, though it may stand behind a 26 or be a dropped 13.
    // An empty input has no byte to take, hence the fixed value.
    const std::uint8_t mark = size > 0 ? data[size / 2] : 255;
    Bytes read, read_to_mark;
    fuzz::run_program([&] {
        platform::DosFile in;
        FUZZ_CHECK(in.open_for_reading("text.dat"));
        for (int byte; (byte = in.get()) != platform::DosFile::end_of_data;) {
            FUZZ_CHECK(byte >= 0 && byte <= 255);
            read.push_back(static_cast<std::uint8_t>(byte));
        }
        FUZZ_CHECK(in.get() == platform::DosFile::end_of_data);  // the end stays the end
        in.close();
        FUZZ_CHECK(in.open_for_reading("text.dat"));
        for (int byte; (byte = in.get_until(mark)) != platform::DosFile::end_of_data;)
            read_to_mark.push_back(static_cast<std::uint8_t>(byte));
        in.close();

        platform::DosFile out;
        FUZZ_CHECK(out.open_for_writing("copy.dat"));
        for (const std::uint8_t byte : file)
            out.put(byte);
        // close() has to succeed before copy.dat is compared below.
        FUZZ_CHECK(out.close());
    });
    const Bytes expected = fuzz::text_mode_read(file);
    FUZZ_CHECK(read == expected);
    // The mark is looked for in the translated bytes: for the file 65 13 66 the mark is 13, but
    // the lone 13 is dropped, so both 65 and 66 are expected.
    FUZZ_CHECK(read_to_mark == fuzz::before(expected, mark));
    FUZZ_CHECK(fuzz::read_file("copy.dat") == fuzz::text_mode_written(file));
    return 0;
}

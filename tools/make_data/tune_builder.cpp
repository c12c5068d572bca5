/*
 * Turns a tune's text into signed tone values, one a frame, and converts between those and the
 * music file's bytes. The source is split into words that keep their line numbers; Parser builds a
 * tree of items from them, then expands it with a running length, gap and transposition. Named
 * notes are matched to the tone value that really sounds nearest, and refused when it is too far
 * off or its byte cannot be stored. Such faults throw DataError, while mistuned chords only gather
 * warnings. encode turns the finished pass by one entry for the file, and pass_of turns it back.
 */
#include "make_data/tune_builder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "make_data/data_builder.h"

namespace tunes {

namespace {

// Two separate figures: divisor_dividend over the tone value gives the divisor, and timer_hz over
// that divisor gives the frequency heard.
constexpr double timer_hz = 1193182;
constexpr int divisor_dividend = 1193046;
// Half a semitone: a tone further off than this lies nearer to a neighbouring note than to the one
// written.
constexpr double reach_cents = 50;
constexpr int deepest_nesting = 32;

// Positive when hz is the higher, 1200 to the octave. Both frequencies must be above 0, which is
// why callers leave out silence first.
double cents(double hz, double reference) {
    return 1200 * std::log2(hz / reference);
}

// A word of the source, with the line it is on.
struct Word {
    std::string text;
    int line;
};

// One pitch as written: a note name (a MIDI number, moved by transposition) or a raw value.
struct Pitch {
    bool named;
    int number;        // the MIDI number of a name, or the value itself
    std::string text;  // as written, for messages
};

struct Item;
using Items = std::vector<Item>;

// One node of the parsed tune; kind decides which of the other fields mean anything. Lengths stay
// as written here, because the current len and gap are known only during expansion.
struct Item {
    enum Kind { sound, rest, call, repeat, set_length, set_gap } kind = rest;
    int line = 0;
    std::vector<Pitch> pitches;   // sound: one note, or a chord cycled frame by frame
    int length = 0;               // sound, rest: frames (0: the current `len`); set_*: the value
    std::string name;             // call
    int transpose = 0;            // call
    int count = 0;                // repeat
    // Held by pointer because an Item cannot contain a list of its own type by value; the body is
    // stored once and walked count times.
    std::shared_ptr<Items> body;  // repeat
};

Item item_of(Item::Kind kind, int line) {
    Item item;
    item.kind = kind;
    item.line = line;
    return item;
}

// Serves for one source: parsing uses up the words, fills the phrase table, and hands the gathered
// warnings over to the tune.
class Parser {
  public:
    Parser(std::filesystem::path path, std::vector<Word> words)
        : path_(std::move(path)), words_(std::move(words)) {}

    Tune parse() {
        if (words_.size() < 2 || words_[0].text != "file")
            fail(words_.empty() ? 1 : words_[0].line, "expected a \"file NAME\" line first");
        Tune tune;
        tune.file = words_[1].text;
        at_ = 2;
        // The whole source is parsed before anything is expanded, so a phrase may be called above
        // the place where it is defined.
        Items body = items(false);
        State state;
        expand(body, state, 0, tune.frames);
        tune.warnings = std::move(warnings_);
        // The length must match exactly, since the file has one entry for each frame of the pass
        // and a short tune is not padded.
        if (tune.frames.size() != pass_frames)
            throw DataError(path_.string() + ": the tune is " + std::to_string(tune.frames.size()) +
                            " frames; a pass is " + std::to_string(pass_frames));
        return tune;
    }

  private:
    // The settings in force at one point of the expansion. Repeats share their surroundings'
    // State, while a phrase call works on a copy.
    struct State {
        int length = 1;
        int gap = 0;
        int transpose = 0;
        std::string played_at;  // the outermost call that moved the notes, for messages
    };

    [[noreturn]] void fail(int line, const std::string& why) const {
        throw DataError(path_.string() + ":" + std::to_string(line) + ": " + why);
    }

    // Takes the word that follows a command; `after` is that command, named in the message when
    // the source ends too soon.
    const Word& next(const Word& after) {
        if (at_ >= words_.size()) fail(after.line, "\"" + after.text + "\" needs a value after it");
        return words_[at_++];
    }

    int number(const Word& word, int least, int most = pass_frames) const {
        std::size_t used = 0;
        int value = 0;
        try {
            value = std::stoi(word.text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // stoi stops quietly at the first character it cannot use, so the count of used characters
        // must equal the word's length: "12x" uses 2 of 3 and is refused. No digits at all, or a
        // number too big for int, throws and arrives here with used at 0.
        if (used == 0 || used != word.text.size() || value < least || value > most)
            fail(word.line, "\"" + word.text + "\" is not a number from " + std::to_string(least) +
                                " to " + std::to_string(most));
        return value;
    }

    // A note name (C4, F#2, Bb1) or a raw value (v-19).
    Pitch pitch(const Word& word) const {
        const std::string& t = word.text;
        if (t.size() > 1 && t[0] == 'v') {
            const int value = number({t.substr(1), word.line}, -128, 127);
            return {false, value, t};
        }
        static const std::map<char, int> steps = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                                  {'G', 7}, {'A', 9}, {'B', 11}};
        const auto step = t.empty() ? steps.end() : steps.find(t[0]);
        if (step == steps.end()) fail(word.line, "\"" + t + "\" is no note, rest or command");
        std::size_t i = 1;
        int semitone = step->second;
        // The accidental may cross the octave line: Cb4 becomes 60 - 1 = 59, the same number as
        // B3.
        if (i < t.size() && (t[i] == '#' || t[i] == 'b')) semitone += t[i++] == '#' ? 1 : -1;
        // Exactly one character, a digit, must be left, so both "C" and "C10" are refused.
        if (i + 1 != t.size() || !std::isdigit(static_cast<unsigned char>(t[i])))
            fail(word.line, "\"" + t + "\": a note is a letter, # or b, and an octave 0..9");
        // MIDI numbering, in which octave 4 starts at 60: A4 is 12 * 5 + 9 = 69 and Bb1 is 12 * 2
        // + 10 = 34.
        return {true, 12 * (t[i] - '0' + 1) + semitone, t};
    }

    // The frames after a "NOTE:" or "]:", or 0 when none are written.
    int length_of(const Word& word, std::size_t colon) const {
        if (colon == std::string::npos) return 0;
        // The least length is 1, which leaves 0 free to mean "not written". A colon with nothing
        // after it is an error.
        return number({word.text.substr(colon + 1), word.line}, 1);
    }

    // Reads items up to the end of the source or, inside a phrase, up to its "end". Nested calls
    // share at_, so the outer loop goes on right after the phrase. Phrases cannot nest, so the
    // recursion is one level deep.
    Items items(bool in_phrase) {
        Items list;
        std::vector<std::pair<Items, int>> open;  // the repeats begun and not yet closed
        // New items go into the innermost open repeat, or into the list itself when none is open.
        const auto add = [&](Item item) {
            (open.empty() ? list : open.back().first).push_back(std::move(item));
        };
        while (at_ < words_.size()) {
            const Word& word = words_[at_++];
            const std::string& t = word.text;
            if (t == "end") {
                if (!in_phrase) fail(word.line, "\"end\" without a phrase");
                // Clearing the flag records that "end" was seen; if the words run out first it
                // stays set and the check after the loop fails.
                in_phrase = false;
                break;
            }
            if (t == "phrase") {
                if (in_phrase || !open.empty())
                    fail(word.line, "a phrase cannot be defined inside a phrase or a repeat");
                const Word& name = next(word);
                if (phrases_.count(name.text)) fail(name.line, "phrase " + name.text + " twice");
                phrases_[name.text] = std::make_shared<Items>(items(true));
            } else if (t == "len" || t == "gap") {
                const Word& value = next(word);
                Item setting = item_of(t == "len" ? Item::set_length : Item::set_gap, word.line);
                setting.length = number(value, t == "len" ? 1 : 0);
                add(std::move(setting));
            } else if (t == "|:") {
                open.push_back({{}, word.line});
            } else if (t.rfind(":|", 0) == 0) {
                if (open.empty()) fail(word.line, "\":|\" without \"|:\"");
                Item repeat = item_of(Item::repeat, open.back().second);
                // A bare ":|" plays the body twice in all, and ":|3" three times; the number
                // counts every playing, not the extra ones.
                repeat.count = t.size() == 2 ? 2 : number({t.substr(2), word.line}, 1);
                repeat.body = std::make_shared<Items>(std::move(open.back().first));
                // The repeat must be popped before it is added, so that it lands in the list
                // around it and not in the one being closed.
                open.pop_back();
                add(std::move(repeat));
            } else if (t[0] == '@') {
                Item call = item_of(Item::call, word.line);
                // The first sign splits the name from the shift, so "@verse-12" calls "verse" 12
                // semitones down and a callable name cannot hold + or -.
                const std::size_t sign = t.find_first_of("+-");
                call.name = t.substr(1, sign == std::string::npos ? std::string::npos : sign - 1);
                if (sign != std::string::npos)
                    call.transpose =
                        (t[sign] == '-' ? -1 : 1) * number({t.substr(sign + 1), word.line}, 0);
                add(std::move(call));
            } else if (t == "[") {
                Item chord = item_of(Item::sound, word.line);
                for (;;) {
                    const Word& part = next(word);
                    if (part.text.rfind("]", 0) == 0) {
                        if (part.text.size() > 1 && part.text[1] != ':')
                            fail(part.line, "\"" + part.text + "\": expected ] or ]:FRAMES");
                        // The closing word is "]" or "]:6". Its colon can only be at index 1, and
                        // a bare bracket gives 0, the current len.
                        chord.length =
                            length_of(part, part.text.size() > 1 ? 1 : std::string::npos);
                        break;
                    }
                    chord.pitches.push_back(pitch(part));
                }
                if (chord.pitches.empty()) fail(word.line, "an empty chord");
                add(std::move(chord));
            } else {
                const std::size_t colon = t.find(':');
                const std::string head = t.substr(0, colon);
                Item item = item_of(head == "r" ? Item::rest : Item::sound, word.line);
                // A note outside brackets is a chord of one pitch, so expansion needs no separate
                // case for it.
                if (head != "r") item.pitches.push_back(pitch({head, word.line}));
                item.length = length_of(word, colon);
                add(std::move(item));
            }
        }
        if (in_phrase) fail(words_.back().line, "a phrase without \"end\"");
        // Also catches a phrase whose "end" comes while a repeat is still open.
        if (!open.empty()) fail(open.back().second, "\"|:\" without \":|\"");
        return list;
    }

    // What a pitch is called in messages: as written, and how it was moved.
    static std::string written_as(const Pitch& pitch, const State& state) {
        if (!pitch.named || state.transpose == 0) return pitch.text;
        return pitch.text + " moved " + std::to_string(state.transpose) + " semitones" +
               state.played_at;
    }

    // Gives the tone value to store for a pitch. Raw values ignore transposition and need only be
    // storable; named notes are moved, turned into a frequency and matched to the nearest tone.
    std::int8_t value_of(const Pitch& pitch, const State& state, int line) const {
        if (!pitch.named) {
            if (!storable(pitch.number)) fail(line, pitch.text + ": " + unstorable(pitch.number));
            return static_cast<std::int8_t>(pitch.number);
        }
        const int midi = pitch.number + state.transpose;
        // Equal temperament from A4, number 69, at 440 Hz. A4 gets the value -19, heard at about
        // 434.7 Hz and 21 cents flat, so it passes; one semitone higher the nearest tone is still
        // -19, now 121 cents off, and the note is refused.
        const double hz = 440 * std::pow(2.0, (midi - 69) / 12.0);
        const int value = nearest_value(hz);
        const double off = cents(heard_frequency(value), hz);
        const std::string written = written_as(pitch, state);
        if (std::abs(off) > reach_cents) {
            std::ostringstream why;
            why.precision(1);
            why << std::fixed << written << " (" << hz << " Hz) is out of reach: the nearest tone "
                << heard_frequency(value) << " Hz (value " << value << ") is " << off
                << " cents away";
            fail(line, why.str());
        }
        if (!storable(value))
            fail(line,
                 written + " is the value " + std::to_string(value) + ", but " + unstorable(value));
        return static_cast<std::int8_t>(value);
    }

    // Call only for a value that storable() refuses: byte 26 is not tested but taken as the one
    // case left.
    static std::string unstorable(int value) {
        const int byte = (value + 47 + 256) % 256;
        const std::string stored = "its byte " + std::to_string(byte);
        if (byte == 255) return stored + " is the end mark";
        if (byte == 13) return stored + " is dropped by the text-mode read";
        return stored + " ends the text-mode read";
    }

    // A warning for every two tones of a chord that are out of tune with each other, the lower
    // named first, once for each line and pair however often the chord is played.
    void check_tuning(const Item& chord, const std::vector<std::int8_t>& values,
                      const State& state) {
        for (std::size_t i = 0; i < values.size(); ++i)
            for (std::size_t j = 0; j < values.size(); ++j) {
                const double low = heard_frequency(values[i]), high = heard_frequency(values[j]);
                // Both orders of each pair come up, and only the one with the lower tone first
                // goes on. This also drops equal tones, and silence, which has no pitch to
                // compare.
                if (low == 0 || !(low < high)) continue;
                const double off = mistuning_cents(low, high);
                if (off <= chord_tolerance_cents) continue;
                std::ostringstream why;
                why.precision(1);
                why << std::fixed << path_.string() << ":" << chord.line << ": "
                    << written_as(chord.pitches[i], state) << " (" << low << " Hz) and "
                    << written_as(chord.pitches[j], state) << " (" << high
                    << " Hz) in one chord are " << cents(high, low) << " cents apart, " << off
                    << " from the nearest just or equal interval";
                // The text holds the line, the notes and any transposition, so a repeat adds
                // nothing new, while the same chord moved by another amount gets its own warning.
                if (std::find(warnings_.begin(), warnings_.end(), why.str()) == warnings_.end())
                    warnings_.push_back(why.str());
            }
    }

    // Appends the frames of a list to out. state is changed in place, so a len or gap stays in
    // force for the items that follow.
    void expand(const Items& list, State& state, int depth, std::vector<std::int8_t>& out) {
        for (const Item& item : list) {
            // Stops nested repeats from multiplying into huge output long before parse() compares
            // the length. The test comes before each item, so out can pass the limit by one item's
            // frames.
            if (out.size() > 4 * pass_frames) fail(item.line, "the tune runs far past a pass");
            switch (item.kind) {
                case Item::set_length:
                    state.length = item.length;
                    break;
                case Item::set_gap:
                    state.gap = item.length;
                    break;
                case Item::rest:
                    out.insert(out.end(),
                               static_cast<std::size_t>(item.length ? item.length : state.length),
                               0);
                    break;
                case Item::sound: {
                    const int frames = item.length ? item.length : state.length;
                    // The gap is taken out of the note's own length, so at least one frame must
                    // remain to sound.
                    if (frames <= state.gap)
                        fail(item.line, "a note of " + std::to_string(frames) +
                                            " frames leaves nothing to sound after a gap of " +
                                            std::to_string(state.gap));
                    std::vector<std::int8_t> cycle;
                    for (const Pitch& p : item.pitches)
                        cycle.push_back(value_of(p, state, item.line));
                    check_tuning(item, cycle, state);
                    // A chord plays one pitch a frame in turn: three notes over 6 frames with a
                    // gap of 1 sound as 1, 2, 3, 1, 2 and then one silent frame.
                    for (int f = 0; f < frames - state.gap; ++f)
                        out.push_back(cycle[static_cast<std::size_t>(f) % cycle.size()]);
                    out.insert(out.end(), static_cast<std::size_t>(state.gap), 0);
                    break;
                }
                case Item::repeat:
                    // The body runs on the same State, so a len set inside it carries into the
                    // next round and on past the repeat. Depth does not rise, because repeats nest
                    // only as deep as the text does.
                    for (int i = 0; i < item.count; ++i)
                        expand(*item.body, state, depth, out);
                    break;
                case Item::call: {
                    const auto found = phrases_.find(item.name);
                    if (found == phrases_.end()) fail(item.line, "no phrase " + item.name);
                    // The frame limit alone would not stop a phrase that calls itself before it
                    // sounds anything: no frames are added and the recursion would never end.
                    if (depth >= deepest_nesting)
                        fail(item.line,
                             "phrases nested too deep (does " + item.name + " play itself?)");
                    State inner = state;  // what a phrase sets ends with it
                    // Shifts add up through nested calls: a phrase called with +5 from one called
                    // with +7 sounds 12 semitones higher.
                    inner.transpose += item.transpose;
                    // The first call that moves the notes keeps its place in the messages; calls
                    // further in do not replace it.
                    if (item.transpose != 0 && inner.played_at.empty())
                        inner.played_at = ", played at line " + std::to_string(item.line);
                    expand(*found->second, inner, depth + 1, out);
                    break;
                }
            }
        }
    }

    std::filesystem::path path_;
    std::vector<Word> words_;
    // Index of the next unread word.
    std::size_t at_ = 0;
    // Filled while parsing and looked up during expansion; names are stored without the "@" of a
    // call.
    std::map<std::string, std::shared_ptr<Items>> phrases_;
    std::vector<std::string> warnings_;
};

// Splits the source at white space and frees chord brackets from their notes, so that "[C2 E2
// G2]:6" becomes "[", "C2", "E2", "G2" and "]:6". Blank and comment lines still count towards the
// line numbers.
std::vector<Word> words_of(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) throw DataError("cannot read " + path.string());
    std::vector<Word> words;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::istringstream split(line);
        for (std::string word; split >> word;) {
            // Only a # that begins a word starts a comment, so the sharp in F#2 survives.
            if (word[0] == '#') break;  // a comment to the end of the line
            // A chord's brackets may touch its notes: "[C2 E2 G2]:6".
            while (word.size() > 1 && word[0] == '[') {
                words.push_back({"[", number});
                word.erase(0, 1);
            }
            const std::size_t close = word.find(']');
            // A word that already starts with "]" stays whole, which keeps "]:6" together for the
            // parser.
            if (close != std::string::npos && close > 0) {
                words.push_back({word.substr(0, close), number});
                word.erase(0, close);
            }
            words.push_back({word, number});
        }
    }
    return words;
}

}  // namespace

double heard_frequency(int value) {
    if (value == 0) return 0;
    // Integer division first, then the low 16 bits, which a negative value turns into a
    // complement: -19 gives -62791, kept as 2745, or about 434.7 Hz. Small values overflow the 16
    // bits too: 18 gives 66280, kept as 744, or about 1604 Hz. Pitch therefore does not rise
    // steadily with the value.
    const int count = (divisor_dividend / value) & 0xFFFF;
    return timer_hz / (count == 0 ? 65536 : count);
}

int nearest_value(double hz) {
    int best = 1;
    // Every value has to be tried, because the frequencies are in no order that a search could
    // use. 0 is left out, as silence has no distance in cents.
    for (int value = -128; value <= 127; ++value)
        if (value != 0 && std::abs(cents(heard_frequency(value), hz)) <
                              std::abs(cents(heard_frequency(best), hz)))
            best = value;
    return best;
}

double mistuning_cents(double hz, double other_hz) {
    static const double just[] = {1,         16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3,
                                  45.0 / 32, 3.0 / 2,   8.0 / 5, 5.0 / 3, 9.0 / 5, 15.0 / 8};
    const double apart = std::fmod(std::abs(cents(hz, other_hz)), 1200);  // within an octave
    double nearest = std::abs(apart - 100 * std::round(apart / 100));
    for (const double ratio : just) {
        const double interval = 1200 * std::log2(ratio);
        nearest =
            std::min({nearest, std::abs(apart - interval), std::abs(apart - interval - 1200)});
    }
    return nearest;
}

bool storable(int value) {
    // Adding 256 keeps the left side of % positive for values down to -128. The values refused are
    // -48 (byte 255), -34 (byte 13) and -21 (byte 26).
    const int byte = (value + 47 + 256) % 256;
    return byte != 255 && byte != 13 && byte != 26;
}

Tune read_tune(const std::filesystem::path& path) {
    return Parser(path, words_of(path)).parse();
}

std::vector<Tune> read_tunes(const std::filesystem::path& assets) {
    const std::filesystem::path folder = assets / "tunes";
    std::vector<std::filesystem::path> sources;
    // A missing tunes folder gives an empty list, not an error.
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".txt") sources.push_back(entry.path());
    // Directory iteration has no fixed order, so sorting keeps the result the same on every
    // machine.
    std::sort(sources.begin(), sources.end());
    std::vector<Tune> result;
    for (const auto& source : sources)
        result.push_back(read_tune(source));
    return result;
}

std::vector<std::uint8_t> encode(const Tune& tune) {
    std::vector<std::uint8_t> bytes;
    const std::size_t n = tune.frames.size();
    for (std::size_t entry = 0; entry < n; ++entry) {
        // Entry 0 takes the last frame and entry k takes frame k - 1. Adding n before subtracting
        // keeps the unsigned index from wrapping at entry 0.
        const int value = tune.frames[(entry + n - 1) % n];
        // The cast wraps modulo 256: a rest is stored as 47, and -100 gives -53, stored as 203.
        bytes.push_back(static_cast<std::uint8_t>(value + 47));
    }
    return bytes;
}

std::vector<std::int8_t> pass_of(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int8_t> entries(pass_frames, 0);
    std::size_t count = 0;
    bool dropped_return = false;
    for (const std::uint8_t byte : bytes) {
        if (byte == 26 || byte == 255 || count == entries.size()) break;
        // A 13 is dropped, but one directly after a dropped 13 is kept and decoded, so the pair
        // 13, 13 yields a single entry of -34.
        if (byte == 13 && !dropped_return) {
            dropped_return = true;
            continue;
        }
        dropped_return = false;
        entries[count++] = static_cast<std::int8_t>(static_cast<std::uint8_t>(byte - 47));
    }
    // Turns the entries left by one, the reverse of encode. The vector has its full length even
    // for empty input, so begin() + 1 is valid.
    std::rotate(entries.begin(), entries.begin() + 1, entries.end());
    return entries;
}

}  // namespace tunes

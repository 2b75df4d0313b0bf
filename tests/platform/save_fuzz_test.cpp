// A seeded random driver for the save reader and the value tree: hostile inputs (random bytes,
// truncations, deep nesting, huge numbers, stray bytes, mutations of a real save) must be read or
// refused without a crash, and whatever is read must come back unchanged from its own JSON text.
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/storage/save_file.h"
#include "support/temp_folder.h"
#include "support/value_print.h"

namespace {
constexpr std::uint32_t kSeed = 1;
constexpr int kInputs = 1500;
constexpr int kEverySaveFile = 5;  // every fifth input also goes through the save-file reader

// std::mt19937's sequence is fixed by the standard, unlike the distributions, so every run sees the
// same inputs everywhere.
class Source {
public:
    explicit Source(std::uint32_t seed) : rng_(seed) {}
    std::uint32_t Below(std::uint32_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(rng_() % n); }
    char Byte() { return static_cast<char>(Below(256)); }
    template <class T>
    const T& Pick(const std::vector<T>& items) {
        return items[Below(static_cast<std::uint32_t>(items.size()))];
    }

private:
    std::mt19937 rng_;
};

// A save shaped like the game's: records, transforms, lists, text in several scripts.
std::string RealSave() {
    Value save = Value::MakeObject();
    Value car = Value::MakeObject();
    car.Set("name", "Interceptor");
    car.Set("engine", 3);
    car.Set("damage", 0.25);
    car.Set("owned", true);
    car.Set("colour", Vector3{0.1f, 0.2f, 0.9f});
    save.Set("currentCar", car);
    save.Set("officer", SaveCodec<SavedTransform>::Write({{12.5f, 0.0f, -40.25f}, {0, 0.7071f, 0, 0.7071f}}));
    save.Set("unlocked", SaveCodec<std::vector<int>>::Write({1, 2, 5, 8, 13}));
    save.Set("name", "Agent Müller ✓ \"quoted\" \\ tab\t");
    save.Set("nothing", nullptr);
    save.Set("big", 9007199254740993LL);
    return save.ToJson(2);
}

std::string Nested(int depth, Source& src) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        bool object = src.Below(2) == 0;
        open += object ? "{\"k\":" : "[";
        close += object ? '}' : ']';
    }
    return open + "1" + std::string(close.rbegin(), close.rend());
}

std::string Mutate(std::string text, Source& src) {
    static const std::vector<std::string> hugeNumbers = {"1e400",
                                                         "-1e400",
                                                         "1e-400",
                                                         "18446744073709551615",
                                                         "18446744073709551616",
                                                         "-9223372036854775809",
                                                         "123456789012345678901234567890",
                                                         "0.00000000000000000000000000000000000001",
                                                         "-0",
                                                         "1E+308"};
    static const std::vector<std::string> strayBytes = {
        "\xff", "\x80", "\xc0\xaf", "\xe2\x82", "\xed\xa0\x80", "\xf4\x90\x80\x80", std::string(1, '\0')};
    const size_t at = src.Below(static_cast<std::uint32_t>(text.size() + 1));
    switch (src.Below(9)) {
        case 0: {  // random bytes
            std::string bytes(src.Below(200), ' ');
            for (char& c : bytes) c = src.Byte();
            return bytes;
        }
        case 1: return text.substr(0, at);  // truncated
        case 2:                             // a few bytes changed
            for (int i = 0, n = 1 + static_cast<int>(src.Below(4)); i < n && !text.empty(); ++i)
                text[src.Below(static_cast<std::uint32_t>(text.size()))] = src.Byte();
            return text;
        case 3: return text.erase(at, src.Below(20));                    // a run of bytes gone
        case 4: return text.insert(at, text.substr(at, src.Below(60)));  // a run of bytes repeated
        case 5: {                                                        // a number replaced by a huge or tiny one
            const size_t digit = text.find_first_of("0123456789", at);
            if (digit == std::string::npos) return text;
            const size_t end = text.find_first_not_of("0123456789.eE+-", digit);
            return text.replace(digit, end == std::string::npos ? std::string::npos : end - digit,
                                src.Pick(hugeNumbers));
        }
        case 6: {  // a stray byte inside a string
            const size_t quote = text.find('"', at);
            return quote == std::string::npos ? text : text.insert(quote + 1, src.Pick(strayBytes));
        }
        case 7: {  // deep nesting, around the limit or far past it
            const int depths[] = {Value::kMaxJsonDepth - 1, Value::kMaxJsonDepth, Value::kMaxJsonDepth + 1, 50000};
            std::string deep = Nested(depths[src.Below(4)], src);
            return src.Below(2) == 0 ? deep : "{\"deep\": " + deep + ", \"n\": 1}";
        }
        default: return text.insert(at, src.Pick(hugeNumbers));
    }
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// What a read gives must be what its own text gives back, in one line and indented.
void ExpectRoundTrip(const Value& v, const std::string& input) {
    for (int indent : {-1, 2}) {
        Value back;
        std::string error;
        ASSERT_TRUE(Value::FromJson(v.ToJson(indent), back, error)) << error << "\ninput: " << input;
        ASSERT_EQ(back, v) << "input: " << input;
    }
}

// The save reader takes a good file as it is and falls back to the backup for anything else.
void ExpectSaveFileReads(const std::string& text, const Value* parsed, const TempFolder& dir, const Value& backup) {
    const std::string path = dir.File("save.json");
    WriteBytes(path, text);
    LogCapture log;
    SaveFile save(path);
    const bool good = parsed && parsed->isObject();
    const Value& expected = good ? *parsed : backup;
    ASSERT_EQ(log.Count(LogLevel::Error), good ? 0 : 1) << "input: " << text;
    ASSERT_EQ(save.Keys().size(), expected.members().size()) << "input: " << text;
    for (const auto& [key, value] : expected.members()) {
        const Value* loaded = save.LoadValue(key);
        ASSERT_NE(loaded, nullptr) << key;
        ASSERT_EQ(*loaded, value) << key;
    }
}
}  // namespace

TEST(SaveFuzz, HostileInputsAreReadOrRefusedAndWhatIsReadRoundTrips) {
    Source src(kSeed);
    const std::string real = RealSave();
    Value backup;
    std::string error;
    ASSERT_TRUE(Value::FromJson(real, backup, error)) << error;
    TempFolder dir;
    WriteBytes(dir.File("save.json.bak"), real);
    // Hundreds of expected error lines would bury the test's own output.
    Log::SetConsoleEnabled(false);
    struct ConsoleBack {
        ~ConsoleBack() { Log::SetConsoleEnabled(true); }
    } consoleBack;

    int read = 0, refused = 0;
    for (int i = 0; i < kInputs; ++i) {
        std::string text = real;
        // Mutations pile up now and then, so damage reaches past the first change.
        for (int n = 1 + static_cast<int>(src.Below(3)); n > 0; --n) text = Mutate(std::move(text), src);
        Value v;
        error.clear();
        const bool ok = Value::FromJson(text, v, error);
        if (ok) {
            ++read;
            ExpectRoundTrip(v, text);
        } else {
            ++refused;
            ASSERT_FALSE(error.empty()) << "input: " << text;
        }
        if (i % kEverySaveFile == 0) ExpectSaveFileReads(text, ok ? &v : nullptr, dir, backup);
        if (::testing::Test::HasFatalFailure()) return;
    }
    // Both sides of the reader were exercised, or the driver tests nothing.
    EXPECT_GT(read, kInputs / 20);
    EXPECT_GT(refused, kInputs / 20);
}

TEST(SaveFuzz, ValuesHoldingArbitraryBytesAreWrittenAsJsonThatReadsBack) {
    Source src(kSeed + 1);
    for (int i = 0; i < kInputs; ++i) {
        auto bytes = [&] {
            std::string s(src.Below(12), ' ');
            for (char& c : s) c = src.Byte();
            return s;
        };
        Value v = Value::MakeObject();
        v.Set(bytes(), bytes());
        Value list = Value::MakeArray();
        list.Append(Value(bytes()));
        v.Set("list", list);
        std::string text;
        ASSERT_NO_THROW(text = v.ToJson(2));
        Value back;
        std::string error;
        ASSERT_TRUE(Value::FromJson(text, back, error)) << error;
        // Once replaced, the text is valid UTF-8 and reads back exactly.
        ExpectRoundTrip(back, text);
    }
}

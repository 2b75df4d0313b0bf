#pragma once
// The line console: scripts of commands that drive a headless world, read the state report and check
// expectations. `police-patrol --headless --script FILE` runs one; `--help-console` lists the commands.
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/value.h"

class World;
class SceneObject;

class Console {
public:
    enum class Result { Ok, Failed, Error };  // Failed: an expectation did not hold; Error: bad line

    struct Context {
        World& world;
        Console& console;
        int line;
        std::ostream& out;
    };
    // Arguments are the words after the command name (quoted words keep their spaces).
    using Handler = std::function<Result(Context&, const std::vector<std::string>& args)>;

    explicit Console(World& world);

    // The longest a wait, a wait until or a run of frames may take, in seconds of the frame clock; longer
    // ones are bad lines. A day by default: far past any script, and a count of frames that fits an int.
    static constexpr double kLongestWait = 24 * 3600.0;
    void SetLongestWait(double seconds) { longestWait_ = seconds; }
    double longestWait() const { return longestWait_; }
    // Lines longer than this are bad lines (a stream without newlines must not fill the memory).
    static constexpr size_t kLongestLine = 64 * 1024;

    // A word that names an object where a command takes one ("reported" for a wanted car, say).
    using ObjectSelector = std::function<SceneObject*(World&)>;
    static void AddObjectSelector(std::string word, ObjectSelector selector);

    // Commands of later subsystems join the same table.
    static void AddCommand(std::string name, std::string usage, std::string help, Handler handler);
    static std::string HelpText();
    // The names of every command in the table, in order.
    static std::vector<std::string> CommandNames();
    // What digest(PATH) gives: a 16-hex-digit fingerprint of a report value, object ids left out.
    static std::string Digest(const Value& value);

    // Runs a whole script: 0 all good, 1 an expectation failed, 2 a bad line (the script stops there).
    int RunScript(std::istream& script, std::ostream& out, std::ostream& err);
    Result Execute(std::string_view line, int lineNumber, std::ostream& out, std::ostream& err);

    // Shared by commands: prints "line N: message" on the error stream.
    Result Error(const Context& ctx, const std::string& message);
    Result Fail(const Context& ctx, const std::string& message);

    // Resolves "a.b.0" or "count(a.b)" against a fresh state report; false when the path is absent.
    bool ReadPath(std::string_view path, Value& out);
    // Compares with == != < <= > >= contains.
    static bool Compare(const Value& actual, std::string_view op, const Value& expected, bool& valid);
    // A literal: integer, real, "quoted", true, false, null, or a bare word as a string.
    static Value ParseLiteral(std::string_view text);
    // The value side of expect and wait: a literal, or $NAME (a value kept by `remember`), or a sum such as
    // $money+$reward or $count+1, whose terms must read as numbers (texts like "15" do). False with a
    // message on an unknown name or a term that is not a number.
    bool ResolveOperand(std::string_view text, Value& out, std::string& error) const;
    void Remember(const std::string& name, Value value);
    // An object by report id, by name, "nearest TAG" (nearest to the officer, else to the origin), or a
    // selector word added by a subsystem.
    SceneObject* ResolveObject(const std::vector<std::string>& args, size_t first, size_t* used = nullptr);

    static std::vector<std::string> SplitWords(std::string_view line, bool& ok);

private:
    World& world_;
    std::ostream* err_ = nullptr;
    int failures_ = 0;
    double longestWait_ = kLongestWait;
    std::vector<std::pair<std::string, Value>> remembered_;
};

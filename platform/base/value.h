#pragma once
// A plain tree of values (null, bool, number, string, array, object): the form of save-file records
// and of the state report, so that game code never touches a JSON library.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"

class Value {
public:
    enum class Kind { Null, Bool, Int, Real, String, Array, Object };
    using Array = std::vector<Value>;
    using Object = std::vector<std::pair<std::string, Value>>;  // keeps insertion order

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : kind_(Kind::Bool), int_(b ? 1 : 0) {}
    Value(int i) : kind_(Kind::Int), int_(i) {}
    Value(long i) : kind_(Kind::Int), int_(i) {}
    Value(long long i) : kind_(Kind::Int), int_(i) {}
    Value(unsigned i) : kind_(Kind::Int), int_(i) {}
    Value(unsigned long i) : kind_(Kind::Int), int_(static_cast<long long>(i)) {}
    Value(float r) : kind_(Kind::Real), real_(r) {}
    Value(double r) : kind_(Kind::Real), real_(r) {}
    Value(const char* s) : kind_(Kind::String), string_(s) {}
    Value(std::string s) : kind_(Kind::String), string_(std::move(s)) {}
    Value(std::string_view s) : kind_(Kind::String), string_(s) {}
    Value(const Vector3& v) : kind_(Kind::Array), array_{Value(v.x), Value(v.y), Value(v.z)} {}

    static Value MakeArray() {
        Value v;
        v.kind_ = Kind::Array;
        return v;
    }
    static Value MakeObject() {
        Value v;
        v.kind_ = Kind::Object;
        return v;
    }

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isNumber() const { return kind_ == Kind::Int || kind_ == Kind::Real; }
    bool isString() const { return kind_ == Kind::String; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isObject() const { return kind_ == Kind::Object; }

    // Reads with a fallback when the value is of another kind.
    bool AsBool(bool fallback = false) const;
    long long AsInt(long long fallback = 0) const;
    double AsReal(double fallback = 0.0) const;
    const std::string& AsString() const;  // empty when not a string
    Vector3 AsVector3(Vector3 fallback = {}) const;

    // Arrays.
    const Array& items() const { return array_; }
    Array& items() { return array_; }
    size_t size() const { return kind_ == Kind::Array ? array_.size() : (kind_ == Kind::Object ? object_.size() : 0); }
    Value& Append(Value v);
    const Value& operator[](size_t i) const;

    // Objects: Set replaces an existing key, keeping its place.
    Value& Set(std::string_view key, Value v);
    const Value* Find(std::string_view key) const;
    Value* Find(std::string_view key);
    const Value& operator[](std::string_view key) const;  // null value when absent
    const Object& members() const { return object_; }
    bool Has(std::string_view key) const { return Find(key) != nullptr; }

    // The value at a dotted path: "player.position.1" (numbers index arrays).
    const Value* AtPath(std::string_view path) const;

    bool operator==(const Value& o) const;

    // Documents nested deeper than this are refused: no save or data file comes near it, and a hostile
    // one must not exhaust the stack of the code that walks the tree.
    static constexpr int kMaxJsonDepth = 256;

    // JSON text; indent < 0 writes one line. Bytes that are not UTF-8 are written as U+FFFD.
    std::string ToJson(int indent = -1) const;
    // Parses JSON text; on failure returns false, leaves out alone and says why in error.
    static bool FromJson(std::string_view text, Value& out, std::string& error);

private:
    Kind kind_ = Kind::Null;
    long long int_ = 0;
    double real_ = 0.0;
    std::string string_;
    Array array_;
    Object object_;
};

/*
 * Implements the value tree: tolerant reads, edits, path lookup, comparison and conversion to and
 * from JSON text. Reading feeds parser events to ValueBuilder, which grows a separate tree that is
 * handed over once the whole text has parsed. Writing copies the tree recursively into an ordered
 * JSON document and dumps that. Reads of the wrong kind yield a fallback or a shared null, while
 * Append and Set turn the value into the container they need.
 */
#include "platform/base/value.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace {
// Failed lookups return a reference to this shared object, so chains such as v["a"]["b"] work when
// "a" is absent.
const Value kNull;
const std::string kEmpty;

// Recurses once per nesting level. FromJson limits the depth of parsed trees, but trees built with
// Append and Set have no such check. The ordered document keeps members in insertion order.
nlohmann::ordered_json ToNlohmann(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null: return nullptr;
        case Value::Kind::Bool: return v.AsBool();
        case Value::Kind::Int: return v.AsInt();
        case Value::Kind::Real: {
            double r = v.AsReal();
            if (!std::isfinite(r)) return nullptr;  // JSON has no NaN or infinity
            return r;
        }
        case Value::Kind::String: return v.AsString();
        case Value::Kind::Array: {
            auto a = nlohmann::ordered_json::array();
            for (const Value& item : v.items()) a.push_back(ToNlohmann(item));
            return a;
        }
        case Value::Kind::Object: {
            auto o = nlohmann::ordered_json::object();
            for (const auto& [key, item] : v.members()) o[key] = ToNlohmann(item);
            return o;
        }
    }
    return nullptr;
}

// Builds the tree straight from the parser's events, so the depth is checked before anything deep exists
// and no step recurses over the document (the parser itself keeps its own stack on the heap).
class ValueBuilder {
public:
    using json = nlohmann::ordered_json;

    Value root;
    std::string error;

    bool null() { return Add(Value()); }
    bool boolean(bool b) { return Add(Value(b)); }
    bool number_integer(json::number_integer_t i) { return Add(Value(static_cast<long long>(i))); }
    bool number_unsigned(json::number_unsigned_t u) {
        // Beyond the signed range only a real can hold it; a cast would wrap it to a negative number.
        if (u > static_cast<json::number_unsigned_t>(std::numeric_limits<long long>::max()))
            return Add(Value(static_cast<double>(u)));
        return Add(Value(static_cast<long long>(u)));
    }
    bool number_float(json::number_float_t r, const json::string_t&) { return Add(Value(r)); }
    bool string(json::string_t& s) { return Add(Value(std::move(s))); }
    bool binary(json::binary_t&) { return Fail("binary values are not JSON"); }
    bool start_object(std::size_t) { return Open(Value::MakeObject()); }
    // The parser reports a key before its value, so the key waits here until Insert uses it. A
    // nested object may overwrite it freely, because the object itself was already stored under
    // the old key.
    bool key(json::string_t& k) {
        key_ = std::move(k);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Value::MakeArray()); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) { return Fail(e.what()); }

private:
    // The open containers, innermost last. Only the innermost one grows, so the pointers stay valid.
    std::vector<Value*> open_;
    std::string key_;

    bool Add(Value v) {
        Insert(std::move(v));
        return true;
    }
    // Returns the address of the value in its final place, which Open needs in order to fill the
    // container later. With no container open, the value is the document's root.
    Value* Insert(Value v) {
        if (open_.empty()) {
            root = std::move(v);
            return &root;
        }
        Value& parent = *open_.back();
        return parent.isArray() ? &parent.Append(std::move(v)) : &parent.Set(key_, std::move(v));
    }
    bool Open(Value container) {
        // Tested before the container is inserted: 256 may be open at once, and the next one
        // fails. Returning false makes the parser stop.
        if (open_.size() >= static_cast<size_t>(Value::kMaxJsonDepth))
            return Fail("nested deeper than " + std::to_string(Value::kMaxJsonDepth) + " levels");
        open_.push_back(Insert(std::move(container)));
        return true;
    }
    bool Close() {
        open_.pop_back();
        return true;
    }
    bool Fail(std::string why) {
        error = std::move(why);
        return false;
    }
};
}  // namespace

// Bools are kept in int_ as 0 or 1, so they share the integer test. Strings are not interpreted:
// "true" yields the fallback.
bool Value::AsBool(bool fallback) const {
    if (kind_ == Kind::Bool || kind_ == Kind::Int) return int_ != 0;
    if (kind_ == Kind::Real) return real_ != 0.0;
    return fallback;
}

// Reals lose their fraction towards zero, so -2.7 reads as -2. NaN and infinity take the fallback.
long long Value::AsInt(long long fallback) const {
    if (kind_ == Kind::Int || kind_ == Kind::Bool) return int_;
    if (kind_ == Kind::Real && std::isfinite(real_)) return static_cast<long long>(real_);
    return fallback;
}

double Value::AsReal(double fallback) const {
    if (kind_ == Kind::Real) return real_;
    if (kind_ == Kind::Int || kind_ == Kind::Bool) return static_cast<double>(int_);
    return fallback;
}

const std::string& Value::AsString() const { return kind_ == Kind::String ? string_ : kEmpty; }

// The fallback covers a wrong kind or length, not the elements: in an array of three, an element
// that is not a number reads as 0.
Vector3 Value::AsVector3(Vector3 fallback) const {
    if (kind_ != Kind::Array || array_.size() != 3) return fallback;
    return {static_cast<float>(array_[0].AsReal()), static_cast<float>(array_[1].AsReal()),
            static_cast<float>(array_[2].AsReal())};
}

// Called on another kind, this discards the old content and starts an array. The returned
// reference lasts until the array next grows or is replaced.
Value& Value::Append(Value v) {
    if (kind_ != Kind::Array) {
        *this = MakeArray();
    }
    array_.push_back(std::move(v));
    return array_.back();
}

const Value& Value::operator[](size_t i) const { return kind_ == Kind::Array && i < array_.size() ? array_[i] : kNull; }

// A value that is not an object loses its content and becomes one. Keys are searched in order, so
// the cost grows with the number of members, and a new key goes to the end. A later insertion can
// invalidate the returned reference.
Value& Value::Set(std::string_view key, Value v) {
    if (kind_ != Kind::Object) {
        *this = MakeObject();
    }
    for (auto& [k, item] : object_) {
        if (k == key) {
            item = std::move(v);
            return item;
        }
    }
    object_.emplace_back(std::string(key), std::move(v));
    return object_.back().second;
}

const Value* Value::Find(std::string_view key) const {
    if (kind_ != Kind::Object) return nullptr;
    for (const auto& [k, item] : object_)
        if (k == key) return &item;
    return nullptr;
}

// Shares the const search. Dropping const is allowed because this overload is called on a value
// that is not const.
Value* Value::Find(std::string_view key) { return const_cast<Value*>(static_cast<const Value*>(this)->Find(key)); }

const Value& Value::operator[](std::string_view key) const {
    const Value* v = Find(key);
    return v ? *v : kNull;
}

// Walks one part at a time: "player.position.1" finds two members and then element 1. An empty
// path returns this value itself, and a key that contains a dot cannot be reached.
const Value* Value::AtPath(std::string_view path) const {
    const Value* cur = this;
    while (!path.empty()) {
        size_t dot = path.find('.');
        std::string_view part = path.substr(0, dot);
        // Without a further dot, part is the whole rest and the path becomes empty, which ends the
        // loop after this step.
        path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
        if (cur->isArray()) {
            size_t index = 0;
            auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), index);
            // The entire part must be a number within the array, so "1x" and an empty part find
            // nothing.
            if (ec != std::errc() || end != part.data() + part.size() || index >= cur->array_.size()) return nullptr;
            cur = &cur->array_[index];
        } else {
            // Find returns null for anything but an object, so a path that continues past a number
            // or string ends here.
            cur = cur->Find(part);
            if (!cur) return nullptr;
        }
    }
    return cur;
}

// Numbers compare by value across kinds, so 1 equals 1.0, but true does not equal 1. Objects with
// the same members in another order are unequal, because members are compared in sequence.
bool Value::operator==(const Value& o) const {
    if (isNumber() && o.isNumber()) {
        // Two integers are compared directly because a double cannot tell all integers above 2^53
        // apart.
        if (kind_ == Kind::Int && o.kind_ == Kind::Int) return int_ == o.int_;
        return AsReal() == o.AsReal();
    }
    if (kind_ != o.kind_) return false;
    switch (kind_) {
        case Kind::Null: return true;
        case Kind::Bool: return int_ == o.int_;
        case Kind::String: return string_ == o.string_;
        case Kind::Array: return array_ == o.array_;
        case Kind::Object: return object_ == o.object_;
        default: return false;
    }
}

std::string Value::ToJson(int indent) const {
    // A stray byte in a stored string (a preference, a console operand) must not make the writer throw.
    return ToNlohmann(*this).dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool Value::FromJson(std::string_view text, Value& out, std::string& error) {
    ValueBuilder builder;
    // False covers both malformed text and a handler that refused; in either case the half-built
    // tree is dropped with the builder.
    if (!nlohmann::ordered_json::sax_parse(text.begin(), text.end(), &builder)) {
        error = builder.error.empty() ? "not valid JSON" : builder.error;
        return false;
    }
    out = std::move(builder.root);
    return true;
}

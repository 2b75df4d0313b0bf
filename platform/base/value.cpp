#include "platform/base/value.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace {
const Value kNull;
const std::string kEmpty;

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

Value FromNlohmann(const nlohmann::ordered_json& j) {
    if (j.is_boolean()) return Value(j.get<bool>());
    if (j.is_number_integer()) return Value(j.get<long long>());
    if (j.is_number_float()) return Value(j.get<double>());
    if (j.is_string()) return Value(j.get<std::string>());
    if (j.is_array()) {
        Value a = Value::MakeArray();
        for (const auto& item : j) a.Append(FromNlohmann(item));
        return a;
    }
    if (j.is_object()) {
        Value o = Value::MakeObject();
        for (auto it = j.begin(); it != j.end(); ++it) o.Set(it.key(), FromNlohmann(it.value()));
        return o;
    }
    return Value();
}
}  // namespace

bool Value::AsBool(bool fallback) const {
    if (kind_ == Kind::Bool || kind_ == Kind::Int) return int_ != 0;
    if (kind_ == Kind::Real) return real_ != 0.0;
    return fallback;
}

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

Vector3 Value::AsVector3(Vector3 fallback) const {
    if (kind_ != Kind::Array || array_.size() != 3) return fallback;
    return {static_cast<float>(array_[0].AsReal()), static_cast<float>(array_[1].AsReal()),
            static_cast<float>(array_[2].AsReal())};
}

Value& Value::Append(Value v) {
    if (kind_ != Kind::Array) { *this = MakeArray(); }
    array_.push_back(std::move(v));
    return array_.back();
}

const Value& Value::operator[](size_t i) const {
    return kind_ == Kind::Array && i < array_.size() ? array_[i] : kNull;
}

Value& Value::Set(std::string_view key, Value v) {
    if (kind_ != Kind::Object) { *this = MakeObject(); }
    for (auto& [k, item] : object_) {
        if (k == key) { item = std::move(v); return item; }
    }
    object_.emplace_back(std::string(key), std::move(v));
    return object_.back().second;
}

const Value* Value::Find(std::string_view key) const {
    if (kind_ != Kind::Object) return nullptr;
    for (const auto& [k, item] : object_) if (k == key) return &item;
    return nullptr;
}

Value* Value::Find(std::string_view key) {
    return const_cast<Value*>(static_cast<const Value*>(this)->Find(key));
}

const Value& Value::operator[](std::string_view key) const {
    const Value* v = Find(key);
    return v ? *v : kNull;
}

const Value* Value::AtPath(std::string_view path) const {
    const Value* cur = this;
    while (!path.empty()) {
        size_t dot = path.find('.');
        std::string_view part = path.substr(0, dot);
        path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
        if (cur->isArray()) {
            size_t index = 0;
            auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), index);
            if (ec != std::errc() || end != part.data() + part.size() || index >= cur->array_.size()) return nullptr;
            cur = &cur->array_[index];
        } else {
            cur = cur->Find(part);
            if (!cur) return nullptr;
        }
    }
    return cur;
}

bool Value::operator==(const Value& o) const {
    if (isNumber() && o.isNumber()) {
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

std::string Value::ToJson(int indent) const { return ToNlohmann(*this).dump(indent); }

bool Value::FromJson(std::string_view text, Value& out, std::string& error) {
    auto parsed = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) {
        // Parse again with exceptions only to learn where it broke.
        try {
            [[maybe_unused]] auto again = nlohmann::ordered_json::parse(text.begin(), text.end());
            error = "not valid JSON";
        } catch (const nlohmann::json::parse_error& e) {
            error = e.what();
        }
        return false;
    }
    out = FromNlohmann(parsed);
    return true;
}

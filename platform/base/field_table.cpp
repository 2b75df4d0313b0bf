/*
 * Checks numbers read from a Value and words what is wrong with a field. A check returns true when
 * the value passes; otherwise it goes through Issue, which appends an entry under the field's
 * dotted key and returns false, so the caller can return that result directly. RecordLabel and
 * FieldLine later turn such an entry into one line of text.
 */
#include "platform/base/field_table.h"

#include <charconv>
#include <cmath>

namespace field_detail {
const char* KindName(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null: return "null";
        case Value::Kind::Bool: return "true or false";
        case Value::Kind::Int: return "a whole number";
        case Value::Kind::Real: return "a number";
        case Value::Kind::String: return "a string";
        case Value::Kind::Array: return "a list";
        case Value::Kind::Object: return "an object";
    }
    return "something else";
}

// An empty prefix means the outermost record, so "price" stays "price", while under "car" it
// becomes "car.price".
std::string Join(const std::string& prefix, std::string_view key) {
    if (prefix.empty()) return std::string(key);
    std::string joined;
    joined.reserve(prefix.size() + 1 + key.size());
    joined.append(prefix).append(".").append(key);
    return joined;
}

bool Issue(FieldIssues& issues, const std::string& field, std::string why) {
    issues.push_back({field, std::move(why), 0});
    return false;
}

namespace {
// Gives the shortest text that reads back as the same double, so 0.1 prints as "0.1"; 32
// characters hold any double in this form.
std::string Number(double v) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}
}  // namespace

bool CheckNumber(double v, const FieldLimits& limits, FieldIssues& issues, const std::string& field) {
    // The comparisons are negated so that NaN, which fails them all, counts as low and high and is
    // refused even when no limits are set.
    const bool low = limits.minOpen ? !(v > limits.min) : !(v >= limits.min);
    const bool high = !(v <= limits.max);
    if (!low && !high) return true;
    const bool bothEnds = limits.min > -std::numeric_limits<double>::infinity() &&
                          limits.max < std::numeric_limits<double>::infinity();
    std::string why;
    if (bothEnds) why = "must be between " + Number(limits.min) + " and " + Number(limits.max);
    else if (low)
        why = std::string(limits.minOpen ? "must be above " : "must be at least ") + Number(limits.min);
    else
        why = "must be at most " + Number(limits.max);
    return Issue(issues, field, why + ", got " + Number(v));
}

bool CheckFloatRange(double v, FieldIssues& issues, const std::string& field) {
    if (std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max())) return true;
    return Issue(issues, field, "is out of range, got " + Number(v));
}

// The kind is tested before AsInt, so a Real is refused even when its value is whole. out changes
// only on success, and lo and hi are both allowed: with -128 to 127, 127 passes and 128 is an
// issue.
bool ReadIntValue(const Value& v, long long lo, long long hi, long long& out, FieldIssues& issues,
                  const std::string& field) {
    if (v.kind() != Value::Kind::Int)
        return Issue(issues, field, std::string("expected a whole number, got ") + KindName(v));
    const long long i = v.AsInt();
    if (i < lo || i > hi) return Issue(issues, field, "is out of range, got " + std::to_string(i));
    out = i;
    return true;
}
}  // namespace field_detail

std::string RecordLabel(std::string_view file, std::string_view list, std::size_t index, const Value& row,
                        std::string_view nameKey) {
    std::string label;
    label.append(file).append(": ").append(list).append("[").append(std::to_string(index)).append("]");
    // A malformed row must still get a label, so a name that is missing, empty or not a string
    // leaves just the list and index.
    if (!nameKey.empty() && row.isObject()) {
        if (const Value* name = row.Find(nameKey); name && name->isString() && !name->AsString().empty())
            label.append(" (\"").append(name->AsString()).append("\")");
    }
    return label;
}

std::string FieldLine(std::string_view record, const FieldIssue& issue) {
    std::string line(record);
    if (issue.field.empty()) return line.append(": ").append(issue.why);
    return line.append(": field \"").append(issue.field).append("\": ").append(issue.why);
}

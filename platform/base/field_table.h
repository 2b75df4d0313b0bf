#pragma once
// One field list per record: each row names a key and the member it fills, written once and used to
// read the record from a Value, to write it back (save form, state report) and to say which field of
// which row is malformed.
//
//   template <> struct FieldsOf<Car> {
//       static constexpr FieldRow<Car> rows[] = {
//           Field<&Car::name>("name").Required().NonEmpty(),
//           Field<&Car::price>("price").AtLeast(0),
//       };
//   };
//
// A field's default is its member initializer: a missing field leaves the member as the record was
// made, so the default is written once too. Rows are constexpr: reading and writing allocate only
// what the values themselves hold.
#include <array>
#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/math.h"
#include "platform/base/value.h"

template <class R>
struct FieldRow;

// Specialise with `static constexpr FieldRow<R> rows[] = {...};` to let R nest in other records and
// to read or write it without naming its rows.
template <class R>
struct FieldsOf;

// Specialise with `static constexpr std::pair<E, const char*> names[] = {...};` for an enum field,
// read and written by name.
//
// A record whose FieldsOf also holds `static constexpr bool asList = true;` is read from and written as
// a list of its fields in row order, a torque curve's [speed, share] pairs.
template <class E>
struct EnumNamesOf;

// What is wrong with one field: the dotted key ("uniformSet.whiteMan", "costs[2]") and why.
struct FieldIssue {
    std::string field;  ///< empty when the record itself is of the wrong kind
    std::string why;    ///< "expected a number, got a string"
    int skipped = 0;    ///< entries left out of a SkipBadItems list (the field is still read)
};

// How a reader treats a malformed field.
enum class FieldMode {
    StopAtFirst,   ///< the first issue ends the read; the record is to be refused
    KeepDefaults,  ///< every malformed field keeps its default and is listed; the rest is read
};

// Limits and flags of one row, checked while reading.
struct FieldLimits {
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool minOpen = false;       ///< the value must be above min, not at it
    bool required = false;      ///< missing is an issue, not a default
    bool nonEmpty = false;      ///< strings (and list entries) must not be empty
    bool skipBadItems = false;  ///< a list leaves out entries it cannot read
    int length = -1;            ///< a list must hold exactly this many entries
};

// The issues of one read; empty when the record read cleanly.
using FieldIssues = std::vector<FieldIssue>;

template <class R>
struct FieldRow {
    using ReadFn = bool (*)(const Value&, R&, const FieldLimits&, FieldMode, FieldIssues&, const std::string&);
    using WriteFn = Value (*)(const R&, Value (*)(const R&));
    using GetFn = Value (*)(const R&);

    const char* key = "";
    ReadFn read = nullptr;  ///< null for a row that is only written (a value the report derives)
    WriteFn write = nullptr;
    GetFn get = nullptr;  ///< the derivation of a written-only row
    FieldLimits limits;

    constexpr FieldRow Required() const {
        FieldRow r = *this;
        r.limits.required = true;
        return r;
    }
    constexpr FieldRow NonEmpty() const {
        FieldRow r = *this;
        r.limits.nonEmpty = true;
        return r;
    }
    constexpr FieldRow AtLeast(double v) const {
        FieldRow r = *this;
        r.limits.min = v;
        return r;
    }
    constexpr FieldRow Above(double v) const {
        FieldRow r = *this;
        r.limits.min = v;
        r.limits.minOpen = true;
        return r;
    }
    constexpr FieldRow AtMost(double v) const {
        FieldRow r = *this;
        r.limits.max = v;
        return r;
    }
    constexpr FieldRow Between(double lo, double hi) const { return AtLeast(lo).AtMost(hi); }
    constexpr FieldRow Length(int n) const {
        FieldRow r = *this;
        r.limits.length = n;
        return r;
    }
    constexpr FieldRow SkipBadItems() const {
        FieldRow r = *this;
        r.limits.skipBadItems = true;
        return r;
    }
};

template <class R>
using FieldRows = std::span<const FieldRow<R>>;

namespace field_detail {
template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
    using Record = C;
};

template <class T>
concept HasFields = requires {
    FieldsOf<T>::rows;
};
template <class T>
concept IsListRecord = HasFields<T> && requires {
    requires FieldsOf<T>::asList;
};
template <class T>
concept HasEnumNames = std::is_enum_v<T> && requires {
    EnumNamesOf<T>::names;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};

// "a string", "a whole number", ... for the message of a value of the wrong kind.
const char* KindName(const Value& v);
std::string Join(const std::string& prefix, std::string_view key);
bool Issue(FieldIssues& issues, const std::string& field, std::string why);
bool CheckNumber(double v, const FieldLimits& limits, FieldIssues& issues, const std::string& field);
bool ReadIntValue(const Value& v, long long lo, long long hi, long long& out, FieldIssues& issues,
                  const std::string& field);
// A number too large for a float would read as infinity.
bool CheckFloatRange(double v, FieldIssues& issues, const std::string& field);

template <class T>
bool ReadValue(const Value& v, T& out, const FieldLimits& limits, FieldMode mode, FieldIssues& issues,
               const std::string& field);
template <class T>
Value WriteValue(const T& v);

template <class R>
bool ReadRows(const Value& object, R& out, FieldRows<R> rows, FieldMode mode, FieldIssues& issues,
              const std::string& prefix) {
    if (!object.isObject()) return Issue(issues, prefix, std::string("expected an object, got ") + KindName(object));
    bool clean = true;
    for (const FieldRow<R>& row : rows) {
        if (!row.read) continue;
        const std::string field = Join(prefix, row.key);
        const Value* v = object.Find(row.key);
        bool ok = true;
        if (!v) ok = !row.limits.required || Issue(issues, field, "missing");
        else
            ok = row.read(*v, out, row.limits, mode, issues, field);
        if (!ok) {
            clean = false;
            if (mode == FieldMode::StopAtFirst) return false;
        }
    }
    return clean;
}

// "[speed, share]": the shape of a list record, for the message of one of the wrong shape.
template <class R>
std::string ListShape(FieldRows<R> rows) {
    std::string shape = "[";
    for (const FieldRow<R>& row : rows) shape.append(shape.size() > 1 ? ", " : "").append(row.key);
    return shape + "]";
}

template <class R>
bool ReadListRecord(const Value& list, R& out, FieldMode mode, FieldIssues& issues, const std::string& field) {
    const FieldRows<R> rows(FieldsOf<R>::rows);
    if (!list.isArray() || list.size() != rows.size())
        return Issue(issues, field, "expected " + ListShape(rows) + ", got " + KindName(list));
    bool clean = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].read) continue;
        if (!rows[i].read(list[i], out, rows[i].limits, mode, issues, Join(field, rows[i].key))) {
            clean = false;
            if (mode == FieldMode::StopAtFirst) return false;
        }
    }
    return clean;
}

template <class R>
void WriteRows(const R& record, FieldRows<R> rows, Value& object) {
    for (const FieldRow<R>& row : rows) object.Set(row.key, row.write(record, row.get));
}

template <class T>
bool ReadValue(const Value& v, T& out, const FieldLimits& limits, FieldMode mode, FieldIssues& issues,
               const std::string& field) {
    if constexpr (std::is_same_v<T, bool>) {
        if (v.kind() != Value::Kind::Bool)
            return Issue(issues, field, std::string("expected true or false, got ") + KindName(v));
        out = v.AsBool();
        return true;
    } else if constexpr (std::is_integral_v<T>) {
        long long i = 0;
        if (!ReadIntValue(v, static_cast<long long>(std::numeric_limits<T>::min()),
                          static_cast<long long>(std::numeric_limits<T>::max()), i, issues, field) ||
            !CheckNumber(static_cast<double>(i), limits, issues, field))
            return false;
        out = static_cast<T>(i);
        return true;
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!v.isNumber()) return Issue(issues, field, std::string("expected a number, got ") + KindName(v));
        if constexpr (std::is_same_v<T, float>)
            if (!CheckFloatRange(v.AsReal(), issues, field)) return false;
        if (!CheckNumber(v.AsReal(), limits, issues, field)) return false;
        out = static_cast<T>(v.AsReal());
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!v.isString()) return Issue(issues, field, std::string("expected a string, got ") + KindName(v));
        if (limits.nonEmpty && v.AsString().empty()) return Issue(issues, field, "must not be empty");
        out = v.AsString();
        return true;
    } else if constexpr (std::is_same_v<T, Vector3>) {
        if (!v.isArray() || v.size() != 3)
            return Issue(issues, field, std::string("expected [x, y, z], got ") + KindName(v));
        for (const Value& c : v.items())
            if (!c.isNumber())
                return Issue(issues, field, std::string("expected [x, y, z], got ") + KindName(c) + " in it");
        out = v.AsVector3();
        return true;
    } else if constexpr (std::is_same_v<T, Value>) {
        out = v;
        return true;
    } else if constexpr (HasEnumNames<T>) {
        if (v.isString()) {
            for (const auto& [value, name] : EnumNamesOf<T>::names)
                if (v.AsString() == name) {
                    out = value;
                    return true;
                }
        }
        std::string why = "expected one of";
        for (const auto& [value, name] : EnumNamesOf<T>::names) why += std::string(" ") + name;
        return Issue(issues, field, why);
    } else if constexpr (IsVector<T>::value || IsArray<T>::value) {
        if (!v.isArray()) return Issue(issues, field, std::string("expected a list, got ") + KindName(v));
        int wanted = limits.length;
        if constexpr (IsArray<T>::value) wanted = static_cast<int>(std::tuple_size_v<T>);
        if (wanted >= 0 && v.size() != static_cast<std::size_t>(wanted))
            return Issue(issues, field,
                         "expected " + std::to_string(wanted) + " entries, got " + std::to_string(v.size()));
        FieldLimits item = limits;
        item.required = false;
        item.length = -1;
        T read{};
        int skipped = 0;
        std::size_t at = 0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            typename T::value_type entry{};
            const std::string entryField = field + "[" + std::to_string(i) + "]";
            if (limits.skipBadItems) {
                FieldIssues ignored;
                if (!ReadValue(v[i], entry, item, mode, ignored, entryField)) {
                    ++skipped;
                    continue;
                }
            } else if (!ReadValue(v[i], entry, item, mode, issues, entryField)) {
                return false;
            }
            if constexpr (IsVector<T>::value) read.push_back(std::move(entry));
            else
                read[at++] = std::move(entry);
        }
        if (skipped > 0) issues.push_back({field, std::to_string(skipped) + " entries left out", skipped});
        out = std::move(read);
        return true;
    } else if constexpr (IsListRecord<T>) {
        return ReadListRecord<T>(v, out, mode, issues, field);
    } else {
        static_assert(HasFields<T>, "a field of this type needs FieldsOf<T> or EnumNamesOf<T>");
        // A nested record in KeepDefaults mode keeps what it could read, field by field.
        return ReadRows<T>(v, out, FieldsOf<T>::rows, mode, issues, field);
    }
}

template <class T>
Value WriteValue(const T& v) {
    if constexpr (std::is_same_v<T, Value>) {
        return v;
    } else if constexpr (HasEnumNames<T>) {
        for (const auto& [value, name] : EnumNamesOf<T>::names)
            if (value == v) return Value(name);
        return Value();
    } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string> || std::is_same_v<T, Vector3>) {
        return Value(v);
    } else if constexpr (IsVector<T>::value || IsArray<T>::value) {
        Value list = Value::MakeArray();
        list.items().reserve(v.size());
        for (const auto& item : v) list.Append(WriteValue(item));
        return list;
    } else if constexpr (IsListRecord<T>) {
        Value list = Value::MakeArray();
        for (const FieldRow<T>& row : FieldsOf<T>::rows) list.Append(row.write(v, row.get));
        return list;
    } else {
        static_assert(HasFields<T>, "a field of this type needs FieldsOf<T> or EnumNamesOf<T>");
        Value object = Value::MakeObject();
        WriteRows<T>(v, FieldsOf<T>::rows, object);
        return object;
    }
}

// The member a path of member pointers leads to: Path<&Sound::clip, &AudioClip::name>.
template <auto First, auto... Rest>
struct Path {
    using Record = typename MemberOf<decltype(First)>::Record;
    static auto& Get(Record& r) { return ((r.*First).*....*Rest); }
    static const auto& Get(const Record& r) { return ((r.*First).*....*Rest); }
    using Type = std::remove_cvref_t<decltype(Get(std::declval<Record&>()))>;
};

// Check, when given, is `const char* (*)(const Type&)`: why a value read whole is still wrong, or null.
template <class P, auto Check = nullptr>
bool ReadMember(const Value& v, typename P::Record& r, const FieldLimits& limits, FieldMode mode, FieldIssues& issues,
                const std::string& field) {
    // Read into a copy so that a malformed list or record leaves the member at its default.
    typename P::Type read = P::Get(r);
    if (!ReadValue(v, read, limits, mode, issues, field)) {
        if (mode == FieldMode::KeepDefaults && HasFields<typename P::Type>) P::Get(r) = std::move(read);
        return false;
    }
    if constexpr (!std::is_null_pointer_v<decltype(Check)>) {
        if (const char* why = Check(std::as_const(read))) return Issue(issues, field, why);
    }
    P::Get(r) = std::move(read);
    return true;
}

template <class P>
Value WriteMember(const typename P::Record& r, Value (*)(const typename P::Record&)) {
    return WriteValue(P::Get(r));
}

template <class R>
Value WriteDerived(const R& r, Value (*get)(const R&)) {
    return get(r);
}
}  // namespace field_detail

// A row for a member, or a member of a member: Field<&Sound::clip, &AudioClip::name>("clip").
template <auto First, auto... Rest>
constexpr auto Field(const char* key) {
    using P = field_detail::Path<First, Rest...>;
    FieldRow<typename P::Record> row;
    row.key = key;
    row.read = &field_detail::ReadMember<P>;
    row.write = &field_detail::WriteMember<P>;
    return row;
}

// A row whose value, once read, must also pass Check (`const char* (*)(const T&)` giving why it is
// wrong, or null): a rule over the whole value, such as a curve's points rising by speed. A value
// that fails it leaves the member as it was.
template <auto Check, auto First, auto... Rest>
constexpr auto CheckedField(const char* key) {
    using P = field_detail::Path<First, Rest...>;
    static_assert(std::is_convertible_v<decltype(Check), const char* (*)(const typename P::Type&)>,
                  "a check takes the member's value and gives why it is wrong, or null");
    FieldRow<typename P::Record> row = Field<First, Rest...>(key);
    row.read = &field_detail::ReadMember<P, Check>;
    return row;
}

// A row that is only written, its value derived from the record (a state report's "driving").
template <class R>
constexpr FieldRow<R> Derived(const char* key, Value (*get)(const R&)) {
    FieldRow<R> row;
    row.key = key;
    row.write = &field_detail::WriteDerived<R>;
    row.get = get;
    return row;
}

// Reads the rows' fields of an object into out (missing fields keep what out holds). True when no
// issue was found; in StopAtFirst mode the first issue ends the read with out partly filled.
template <class R>
bool ReadFields(const Value& object, R& out, FieldIssues& issues, FieldMode mode,
                FieldRows<std::type_identity_t<R>> rows) {
    return field_detail::ReadRows<R>(object, out, rows, mode, issues, std::string());
}
template <class R>
bool ReadFields(const Value& object, R& out, FieldIssues& issues, FieldMode mode = FieldMode::StopAtFirst) {
    return ReadFields(object, out, issues, mode, FieldRows<R>(FieldsOf<R>::rows));
}

// Writes the rows as an object's members, in row order.
template <class R>
void WriteFieldsInto(const R& record, Value& object, FieldRows<std::type_identity_t<R>> rows) {
    if (!object.isObject()) object = Value::MakeObject();
    field_detail::WriteRows<R>(record, rows, object);
}
template <class R>
Value WriteFields(const R& record, FieldRows<std::type_identity_t<R>> rows) {
    Value object = Value::MakeObject();
    field_detail::WriteRows<R>(record, rows, object);
    return object;
}
template <class R>
Value WriteFields(const R& record) {
    return WriteFields(record, FieldRows<R>(FieldsOf<R>::rows));
}

// "vehicles.json: cars[3] ("Sedan")": the file, the list and the row's index, with its name when the
// row has a text under nameKey.
std::string RecordLabel(std::string_view file, std::string_view list, std::size_t index, const Value& row,
                        std::string_view nameKey);
// One error line: `<record>: field "<field>": <why>` (or `<record>: <why>` for the record itself).
std::string FieldLine(std::string_view record, const FieldIssue& issue);

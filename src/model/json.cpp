#include "json.h"
#include "json_schema.h"

#include <simdjson.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace kivo {

namespace {

constexpr std::array<std::pair<AirPollenName, std::string_view>, 6> kAirPollenNames{{
    {AirPollenName::airQuality, "AirQuality"},
    {AirPollenName::grass, "Grass"},
    {AirPollenName::mold, "Mold"},
    {AirPollenName::ragweed, "Ragweed"},
    {AirPollenName::tree, "Tree"},
    {AirPollenName::uvIndex, "UVIndex"},
}};

} // namespace

std::string_view airPollenNameText(AirPollenName name) {
    for (const auto& [value, text] : kAirPollenNames)
        if (value == name)
            return text;
    return {};
}

std::optional<AirPollenName> airPollenNameFromText(std::string_view text) {
    for (const auto& [value, known] : kAirPollenNames)
        if (known == text)
            return value;
    return std::nullopt;
}

namespace json {
namespace {

namespace od = simdjson::ondemand;

template <class T> struct OptionalTraits : std::false_type {};
template <class T> struct OptionalTraits<std::optional<T>> : std::true_type { using Inner = T; };
template <class T> constexpr bool isOptional = OptionalTraits<T>::value;

template <class T> struct VectorTraits : std::false_type {};
template <class T> struct VectorTraits<std::vector<T>> : std::true_type { using Element = T; };

template <class Tuple, class F> constexpr void forEach(const Tuple& tuple, F&& f) {
    std::apply([&](const auto&... item) { (f(item), ...); }, tuple);
}

// "a string", "an object", "null": how a message names a JSON type; bare names drop the article.
std::string_view describe(od::json_type type) {
    switch (type) {
    case od::json_type::array:
        return "an array";
    case od::json_type::object:
        return "an object";
    case od::json_type::number:
        return "a number";
    case od::json_type::string:
        return "a string";
    case od::json_type::boolean:
        return "a boolean";
    case od::json_type::null:
        return "null";
    }
    return "an unknown value";
}

std::string_view bareName(od::json_type type) {
    const std::string_view described = describe(type);
    const auto space = described.find(' ');
    return space == std::string_view::npos ? described : described.substr(space + 1);
}

// Walks one document. On failure it records the reason and, while the failure unwinds, the path
// segments from the bad value up to the root; nothing is built on the way down.
class Decoder {
public:
    template <HasSchema R> bool readObject(od::object& object, R& out) {
        constexpr auto& fields = Schema<R>::fields;
        static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(fields)>> <= 64);
        std::uint64_t seen = 0;
        for (auto entry : object) {
            od::field field;
            std::string_view key;
            if (auto error = std::move(entry).get(field))
                return malformed(error);
            if (auto error = field.unescaped_key().get(key))
                return malformed(error);
            bool ok = true, matched = false;
            std::uint64_t bit = 1;
            forEach(fields, [&](const auto& f) {
                if (!matched && f.key == key) {
                    matched = true;
                    seen |= bit; // a repeated key is read again: the last one wins
                    ok = readMember(field.value(), out.*(f.member));
                    if (!ok)
                        m_segments.emplace_back(key);
                }
                bit <<= 1;
            });
            if (ok && !matched) {
                ok = skip(field.value());
                if (!ok)
                    m_segments.emplace_back(key);
            }
            if (!ok)
                return false;
        }
        bool complete = true;
        std::uint64_t bit = 1;
        forEach(fields, [&](const auto& f) {
            using Member = std::remove_cvref_t<decltype(out.*(f.member))>;
            if constexpr (!isOptional<Member>) {
                if (complete && !(seen & bit)) {
                    complete = fail("missing required field");
                    m_segments.emplace_back(f.key);
                }
            }
            bit <<= 1;
        });
        return complete;
    }

    // Unknown keys are ignored, but their values must still be well-formed JSON.
    bool skip(od::value& value) {
        od::json_type type;
        if (auto error = value.type().get(type))
            return malformed(error);
        switch (type) {
        case od::json_type::object: {
            od::object object;
            if (auto error = value.get_object().get(object))
                return malformed(error);
            for (auto entry : object) {
                od::field field;
                if (auto error = std::move(entry).get(field))
                    return malformed(error);
                if (!skip(field.value()))
                    return false;
            }
            return true;
        }
        case od::json_type::array: {
            od::array array;
            if (auto error = value.get_array().get(array))
                return malformed(error);
            for (auto entry : array) {
                od::value element;
                if (auto error = std::move(entry).get(element))
                    return malformed(error);
                if (!skip(element))
                    return false;
            }
            return true;
        }
        case od::json_type::number: {
            double ignored;
            return !value.get_double().get(ignored) || fail("malformed JSON (invalid number)");
        }
        case od::json_type::string: {
            std::string_view ignored;
            return !value.get_string().get(ignored) || fail("malformed JSON (invalid string)");
        }
        case od::json_type::boolean: {
            bool ignored;
            return !value.get_bool().get(ignored) || fail("malformed JSON (invalid boolean)");
        }
        case od::json_type::null: {
            bool isNull = false;
            return (!value.is_null().get(isNull) && isNull) || fail("malformed JSON (invalid literal)");
        }
        }
        return fail("malformed JSON");
    }

    bool fail(std::string reason) {
        m_reason = std::move(reason);
        return false;
    }
    bool malformed(simdjson::error_code error) {
        return fail(std::string("malformed JSON (") + simdjson::error_message(error) + ")");
    }

    JsonError error() const {
        JsonError result{{}, m_reason};
        for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it) {
            if (!result.path.empty() && it->front() != '[')
                result.path += '.';
            result.path += *it;
        }
        return result;
    }

private:
    template <class M> bool readMember(od::value& value, M& out) {
        od::json_type type;
        if (auto error = value.type().get(type))
            return malformed(error);
        if (type == od::json_type::null) {
            bool isNull = false;
            if (value.is_null().get(isNull) || !isNull)
                return fail("malformed JSON (invalid literal)");
            if constexpr (isOptional<M>) {
                out.reset();
                return true;
            } else {
                return fail("required field is null");
            }
        }
        if constexpr (isOptional<M>)
            return read(value, out.emplace());
        else
            return read(value, out);
    }

    // A getter failed: either the value has another JSON type, or it is malformed.
    bool wrongType(od::value& value, od::json_type expected) {
        od::json_type type;
        if (auto error = value.type().get(type))
            return malformed(error);
        if (type == expected)
            return fail("malformed JSON (invalid " + std::string(bareName(type)) + ")");
        return fail("expected " + std::string(describe(expected)) + ", found " + std::string(describe(type)));
    }

    bool read(od::value& value, std::string& out) {
        std::string_view text;
        if (value.get_string().get(text))
            return wrongType(value, od::json_type::string);
        out.assign(text);
        return true;
    }

    bool read(od::value& value, bool& out) {
        if (value.get_bool().get(out))
            return wrongType(value, od::json_type::boolean);
        return true;
    }

    bool read(od::value& value, std::int64_t& out) {
        auto error = value.get_int64().get(out);
        if (!error)
            return true;
        if (error == simdjson::NUMBER_OUT_OF_RANGE)
            return fail("integer outside the 64-bit range");
        // A number written with a fraction or exponent still counts when it is a whole number.
        double real;
        if (auto realError = value.get_double().get(real)) {
            if (realError == simdjson::NUMBER_ERROR || realError == simdjson::NUMBER_OUT_OF_RANGE)
                return fail("integer outside the 64-bit range");
            od::json_type type;
            if (auto typeError = value.type().get(type))
                return malformed(typeError);
            return fail(type == od::json_type::number
                            ? std::string("malformed JSON (invalid number)")
                            : "expected an integer, found " + std::string(describe(type)));
        }
        if (std::trunc(real) != real)
            return fail("expected an integer, found a fractional number");
        if (real < -0x1p63 || real >= 0x1p63)
            return fail("integer outside the 64-bit range");
        out = static_cast<std::int64_t>(real);
        return true;
    }

    bool read(od::value& value, double& out) {
        auto error = value.get_double().get(out);
        if (error == simdjson::NUMBER_ERROR || error == simdjson::NUMBER_OUT_OF_RANGE)
            return fail("number outside the 64-bit real range");
        if (error)
            return wrongType(value, od::json_type::number);
        return true;
    }

    bool read(od::value& value, float& out) {
        double real;
        if (!read(value, real))
            return false;
        // Anything from here on would round to infinity.
        if (std::fabs(real) >= 0x1.ffffffp127)
            return fail("number outside the 32-bit real range");
        out = static_cast<float>(real);
        return true;
    }

    bool read(od::value& value, AirPollenName& out) {
        std::string_view text;
        if (value.get_string().get(text))
            return wrongType(value, od::json_type::string);
        auto name = airPollenNameFromText(text);
        if (!name)
            return fail("unknown AirPollenName \"" + std::string(text) + "\"");
        out = *name;
        return true;
    }

    template <class T>
    requires VectorTraits<T>::value bool read(od::value& value, T& out) {
        od::array array;
        if (value.get_array().get(array))
            return wrongType(value, od::json_type::array);
        out.clear();
        std::size_t index = 0;
        for (auto entry : array) {
            od::value element;
            if (auto error = std::move(entry).get(element))
                return malformed(error);
            if (!read(element, out.emplace_back())) {
                m_segments.push_back("[" + std::to_string(index) + "]");
                return false;
            }
            ++index;
        }
        return true;
    }

    template <HasSchema R> bool read(od::value& value, R& out) {
        od::object object;
        if (value.get_object().get(object))
            return wrongType(value, od::json_type::object);
        return readObject(object, out);
    }

    std::string m_reason;
    std::vector<std::string> m_segments;
};

class Writer {
public:
    std::string take() { return std::move(m_out); }

    template <HasSchema R> void write(const R& record) {
        m_out += '{';
        bool first = true;
        forEach(Schema<R>::fields, [&](const auto& f) {
            const auto& member = record.*(f.member);
            using Member = std::remove_cvref_t<decltype(member)>;
            if constexpr (isOptional<Member>) {
                if (!member)
                    return;
            }
            if (!first)
                m_out += ',';
            first = false;
            write(f.key);
            m_out += ':';
            if constexpr (isOptional<Member>)
                write(*member);
            else
                write(member);
        });
        m_out += '}';
    }

    template <class T> void write(const std::vector<T>& list) {
        m_out += '[';
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i)
                m_out += ',';
            write(list[i]);
        }
        m_out += ']';
    }

    void write(const std::string& text) { write(std::string_view(text)); }

    void write(std::string_view text) {
        static constexpr char hex[] = "0123456789abcdef";
        m_out += '"';
        for (char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            switch (c) {
            case '"':
                m_out += "\\\"";
                break;
            case '\\':
                m_out += "\\\\";
                break;
            case '\b':
                m_out += "\\b";
                break;
            case '\f':
                m_out += "\\f";
                break;
            case '\n':
                m_out += "\\n";
                break;
            case '\r':
                m_out += "\\r";
                break;
            case '\t':
                m_out += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    m_out += "\\u00";
                    m_out += hex[byte >> 4];
                    m_out += hex[byte & 0xF];
                } else {
                    m_out += c; // UTF-8 passes through unchanged
                }
            }
        }
        m_out += '"';
    }

    void write(bool flag) { m_out += flag ? "true" : "false"; }
    void write(AirPollenName name) { write(airPollenNameText(name)); }
    void write(std::int64_t number) { number_(number); }
    void write(double number) { real(number); }
    void write(float number) { real(number); }

private:
    template <class N> void number_(N number) {
        char buffer[32];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        m_out.append(buffer, result.ptr);
    }

    // Shortest text that reads back as the same value; JSON has no form for NaN or infinity.
    template <class F> void real(F number) {
        if (!std::isfinite(number))
            m_out += "null";
        else
            number_(number);
    }

    std::string m_out;
};

} // namespace
} // namespace json

template <class T> JsonResult<T> decodeJson(std::string_view bytes) {
    namespace od = simdjson::ondemand;
    thread_local od::parser parser;
    thread_local std::string buffer;
    buffer.reserve(bytes.size() + simdjson::SIMDJSON_PADDING);
    buffer.assign(bytes);

    json::Decoder decoder;
    od::document document;
    if (auto error = parser.iterate(buffer.data(), buffer.size(), buffer.capacity()).get(document)) {
        decoder.malformed(error);
        return decoder.error();
    }
    od::object object;
    if (auto error = document.get_object().get(object)) {
        decoder.fail(error == simdjson::INCORRECT_TYPE
                         ? "expected an object at the root"
                         : std::string("malformed JSON (") + simdjson::error_message(error) + ")");
        return decoder.error();
    }
    T value{};
    if (!decoder.readObject(object, value))
        return decoder.error();
    // Past the root value the iterator must stand at the end of the input.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) {
        decoder.fail("unexpected content after the root value");
        return decoder.error();
    }
    return value;
}

template <class T> std::string encodeJson(const T& value) {
    json::Writer writer;
    writer.write(value);
    return writer.take();
}

#define KIVO_JSON_ROOT(T)                                                                                    \
    template JsonResult<T> decodeJson<T>(std::string_view);                                                  \
    template std::string encodeJson<T>(const T&);
KIVO_JSON_ROOT(WeatherDataDTO)
KIVO_JSON_ROOT(WeatherData)
KIVO_JSON_ROOT(DailyItemForecast)
KIVO_JSON_ROOT(HourlyItemForecast)
KIVO_JSON_ROOT(Location)
KIVO_JSON_ROOT(LocationList)
#undef KIVO_JSON_ROOT

} // namespace kivo

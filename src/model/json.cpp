#include "json.h"
#include "json_schema.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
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

// Whether the raw (still escaped, quote-terminated) key at `raw` is exactly `key`, which holds no quote or
// backslash. Reads up to key.size() + 1 bytes, which the padding of the parse buffer always allows.
inline bool rawKeyEquals(const char* raw, std::string_view key) {
    if (raw[key.size()] != '"')
        return false;
    std::size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, raw + i, 8);
        std::memcpy(&b, key.data() + i, 8);
        if (a != b)
            return false;
    }
    for (; i < key.size(); ++i)
        if (raw[i] != key[i])
            return false;
    return true;
}

// Walks one document. On failure it records the reason and, while the failure unwinds, the path
// segments from the bad value up to the root; nothing is built on the way down.
class Decoder {
public:
    template <HasSchema R> bool readObject(od::object& object, R& out) {
        constexpr std::size_t count = kKeys<R>.size();
        static_assert(count <= 64);
        std::uint64_t seen = 0;
        std::size_t expected = 0;
        for (auto entry : object) {
            // Used in place: copying simdjson's small result structs right after they are built costs a
            // store-forwarding stall per value, which was a fifth of the decoding time.
            if (auto error = entry.error())
                return malformed(error);
            od::field& field = entry.value_unsafe();
            std::size_t index;
            std::string_view unknownKey;
            if (!findKey<R>(field, expected, index, unknownKey))
                return false;
            if (index == count) {
                if (!skip(field.value())) {
                    m_segments.emplace_back(unknownKey);
                    return false;
                }
                continue;
            }
            expected = index + 1;
            seen |= std::uint64_t(1) << index; // a repeated key is read again: the last one wins
            if (!readField(field.value(), out, index, std::make_index_sequence<count>())) {
                m_segments.emplace_back(kKeys<R>[index]);
                return false;
            }
        }
        bool complete = true;
        std::uint64_t bit = 1;
        forEach(Schema<R>::fields, [&](const auto& f) {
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

    // Unknown keys are ignored, but their values must still be well-formed JSON. The walk recurses, so
    // the nesting it follows is bounded: a document of a million "[" would otherwise exhaust the stack.
    static constexpr int kMaxSkipDepth = 256;
    bool skip(od::value& value, int depth = 0) {
        od::json_type type;
        if (auto error = value.type().get(type))
            return malformed(error);
        if ((type == od::json_type::object || type == od::json_type::array) && depth >= kMaxSkipDepth)
            return fail("unknown value nested more than " + std::to_string(kMaxSkipDepth) + " levels deep");
        switch (type) {
        case od::json_type::object: {
            od::object object;
            if (auto error = value.get_object().get(object))
                return malformed(error);
            for (auto entry : object) {
                od::field field;
                if (auto error = std::move(entry).get(field))
                    return malformed(error);
                if (!skip(field.value(), depth + 1))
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
                // simdjson reads an element through its rvalue get().
                if (auto error = std::move(entry).get(element)) // NOLINT(performance-move-const-arg)
                    return malformed(error);
                if (!skip(element, depth + 1))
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
    template <HasSchema R>
    static constexpr auto kKeys =
        std::apply([](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.key...}; },
                   Schema<R>::fields);

    // The index of the field's key in R's table, or the table size for an unknown key (then `unknownKey`
    // holds it). Gateway documents list their keys in table order, so the search starts at the key
    // expected next and nearly always ends there. Keys are compared in their raw form; only a key written
    // with escapes is unescaped.
    template <HasSchema R>
    bool findKey(od::field& field, std::size_t expected, std::size_t& index, std::string_view& unknownKey) {
        constexpr auto& keys = kKeys<R>;
        const char* text = field.key().raw();
        for (std::size_t i = expected; i < keys.size(); ++i)
            if (rawKeyEquals(text, keys[i]))
                return index = i, true;
        for (std::size_t i = 0; i < expected && i < keys.size(); ++i)
            if (rawKeyEquals(text, keys[i]))
                return index = i, true;
        index = keys.size();
        const char* c = text;
        while (*c != '"' && *c != '\\')
            ++c;
        if (*c == '"') {
            unknownKey = std::string_view(text, static_cast<std::size_t>(c - text));
            return true;
        }
        if (auto error = field.unescaped_key().get(unknownKey))
            return malformed(error);
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == unknownKey)
                return index = i, true;
        return true;
    }

    template <HasSchema R, std::size_t... I>
    bool readField(od::value& value, R& out, std::size_t index, std::index_sequence<I...>) {
        bool ok = true;
        (void)((index == I ? (ok = readMember(value, out.*(std::get<I>(Schema<R>::fields).member)), true)
                           : false) ||
               ...);
        return ok;
    }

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
        if constexpr (std::is_same_v<M, std::optional<std::string>>) {
            // Built straight from the parsed text: one allocation, no assignment into an empty string.
            std::string_view text;
            if (value.get_string().get(text))
                return wrongType(value, od::json_type::string);
            out.emplace(text);
            return true;
        } else if constexpr (isOptional<M>) {
            return read(value, out.emplace());
        } else {
            return read(value, out);
        }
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
        out = std::string(text);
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
        auto arrayResult = value.get_array();
        if (arrayResult.error())
            return wrongType(value, od::json_type::array);
        od::array& array = arrayResult.value_unsafe();
        out.clear();
        // Lists of one kind have similar lengths from one document to the next; reserving the last
        // length (within reason) saves most of the regrowth.
        thread_local std::size_t lastLength = 0;
        out.reserve(lastLength);
        std::size_t index = 0;
        for (auto entry : array) {
            if (auto error = entry.error())
                return malformed(error);
            od::value& element = entry.value_unsafe();
            if (!read(element, out.emplace_back())) {
                m_segments.push_back("[" + std::to_string(index) + "]");
                return false;
            }
            ++index;
        }
        lastLength = std::min<std::size_t>(index, 4096);
        return true;
    }

    template <HasSchema R> bool read(od::value& value, R& out) {
        auto objectResult = value.get_object();
        if (objectResult.error())
            return wrongType(value, od::json_type::object);
        return readObject(objectResult.value_unsafe(), out);
    }

    std::string m_reason;
    std::vector<std::string> m_segments;
};

// Writes into a buffer it grows itself, so each piece is one bounds check and a copy rather than a
// sequence of single-character appends.
class Writer {
public:
    explicit Writer(std::size_t capacityHint) { m_out.resize(std::max<std::size_t>(capacityHint, 256)); }

    std::string take() {
        m_out.resize(m_size);
        return std::move(m_out);
    }

    template <HasSchema R> void write(const R& record) {
        put('{');
        bool first = true;
        std::size_t index = 0;
        forEach(Schema<R>::fields, [&](const auto& f) {
            const auto& member = record.*(f.member);
            using Member = std::remove_cvref_t<decltype(member)>;
            const QuotedKey& key = kQuotedKeys<R>[index++];
            if constexpr (isOptional<Member>) {
                if (!member)
                    return;
            }
            writeKey(key, first);
            first = false;
            if constexpr (isOptional<Member>)
                write(*member);
            else
                write(member);
        });
        put('}');
    }

    template <class T> void write(const std::vector<T>& list) {
        put('[');
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i)
                put(',');
            write(list[i]);
        }
        put(']');
    }

    void write(const std::string& text) { write(std::string_view(text)); }

    void write(std::string_view text) {
        static constexpr char hex[] = "0123456789abcdef";
        char* out = room(text.size() * 6 + 2); // every byte escaped as \u00XX at worst
        *out++ = '"';
        for (char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x20 && c != '"' && c != '\\') {
                *out++ = c; // UTF-8 passes through unchanged
                continue;
            }
            *out++ = '\\';
            switch (c) {
            case '"':
                *out++ = '"';
                break;
            case '\\':
                *out++ = '\\';
                break;
            case '\b':
                *out++ = 'b';
                break;
            case '\f':
                *out++ = 'f';
                break;
            case '\n':
                *out++ = 'n';
                break;
            case '\r':
                *out++ = 'r';
                break;
            case '\t':
                *out++ = 't';
                break;
            default:
                out[0] = 'u';
                out[1] = '0';
                out[2] = '0';
                out[3] = hex[byte >> 4];
                out[4] = hex[byte & 0xF];
                out += 5;
            }
        }
        *out++ = '"';
        commit(out);
    }

    void write(bool flag) { flag ? append("true") : append("false"); }
    void write(AirPollenName name) { write(airPollenNameText(name)); }
    void write(std::int64_t number) { number_(number); }
    void write(double number) { real(number); }
    void write(float number) { real(number); }

private:
    // Room for `n` more bytes; what is written there counts once commit() is called with its end.
    char* room(std::size_t n) {
        if (m_out.size() - m_size < n)
            m_out.resize(std::max(m_out.size() * 2, m_size + n));
        return m_out.data() + m_size;
    }
    void commit(const char* end) { m_size = static_cast<std::size_t>(end - m_out.data()); }

    void put(char c) {
        char* out = room(1);
        *out++ = c;
        commit(out);
    }

    void append(std::string_view text) {
        char* out = room(text.size());
        std::memcpy(out, text.data(), text.size());
        commit(out + text.size());
    }

    // `,"key":` of every field, prepared once per record type in a fixed-size buffer so that writing one
    // is a constant-size copy. Keys are plain ASCII names from the field tables: they never need escaping.
    struct QuotedKey {
        char text[48];
        std::size_t size;
    };
    static constexpr QuotedKey quote(std::string_view key) {
        QuotedKey quoted{};
        if (key.size() + 4 > sizeof quoted.text)
            throw "key too long"; // rejected while compiling: the tables are constant expressions
        std::size_t n = 0;
        quoted.text[n++] = ',';
        quoted.text[n++] = '"';
        for (char c : key)
            quoted.text[n++] = c;
        quoted.text[n++] = '"';
        quoted.text[n++] = ':';
        quoted.size = n;
        return quoted;
    }
    template <HasSchema R>
    static constexpr auto kQuotedKeys =
        std::apply([](const auto&... f) { return std::array<QuotedKey, sizeof...(f)>{quote(f.key)...}; },
                   Schema<R>::fields);

    void writeKey(const QuotedKey& key, bool first) {
        char* out = room(sizeof key.text);
        std::memcpy(out, key.text + first, sizeof key.text - 1);
        commit(out + key.size - first);
    }

    template <class N> void number_(N number) {
        char* out = room(32);
        commit(std::to_chars(out, out + 32, number).ptr);
    }

    // Shortest text that reads back as the same value; JSON has no form for NaN or infinity.
    template <class F> void real(F number) {
        if (!std::isfinite(number))
            append("null");
        else if (!shortDecimal(number))
            number_(number);
    }

    // Readings such as 4.4 or 1016.6 have at most three decimals. For those the integer m = x·10^k with the
    // fewest decimals k gives the text directly, far cheaper than the general shortest-form search. The
    // check that m / 10^k reads back (as a double, then narrowed like the decoder does) as exactly x makes
    // it safe; the magnitude bound keeps a unit of the last decimal above the spacing of reals there, so no
    // shorter text could read back as x either, and with k <= 3 and no trailing zero the fixed form is never
    // longer than the exponent form: the text is the one std::to_chars gives.
    template <class F> bool shortDecimal(F x) {
        constexpr double kBound = std::is_same_v<F, float> ? 4096.0 : 1e9;
        constexpr double kScale[] = {1, 10, 100, 1000};
        const double value = x;
        if (value == 0 || !(std::fabs(value) < kBound))
            return false;
        for (int k = 0; k < 4; ++k) {
            const double scaled = std::nearbyint(value * kScale[k]);
            if (static_cast<F>(scaled / kScale[k]) != x)
                continue;
            auto m = static_cast<std::int64_t>(scaled);
            if (k == 0 && m % 10 == 0)
                return false; // std::to_chars may prefer the exponent form (1e+05)
            char digits[24];
            char* end = std::to_chars(digits, digits + sizeof digits, m < 0 ? -m : m).ptr;
            auto count = static_cast<int>(end - digits);
            char* out = room(32);
            if (m < 0)
                *out++ = '-';
            if (count <= k) { // 0.05: leading zeros after the point
                *out++ = '0';
                *out++ = '.';
                for (int z = count; z < k; ++z)
                    *out++ = '0';
                std::memcpy(out, digits, count);
                out += count;
            } else {
                std::memcpy(out, digits, count - k);
                out += count - k;
                if (k > 0) {
                    *out++ = '.';
                    std::memcpy(out, digits + count - k, k);
                    out += k;
                }
            }
            commit(out);
            return true;
        }
        return false;
    }

    std::string m_out;
    std::size_t m_size = 0;
};

} // namespace
} // namespace json

template <class T> JsonResult<T> decodeJson(std::string_view bytes) {
    namespace od = simdjson::ondemand;
    thread_local od::parser parser;
    thread_local std::string buffer;
    // The padding is zeroed: key matching may look a byte past a key that ends the input.
    buffer.assign(bytes);
    buffer.append(simdjson::SIMDJSON_PADDING, '\0');
    buffer.resize(bytes.size());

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
    // Records of one kind encode to similar sizes: starting from the last size saves the regrowth.
    thread_local std::size_t lastSize = 0;
    json::Writer writer(lastSize + lastSize / 8);
    writer.write(value);
    std::string text = writer.take();
    lastSize = text.size();
    return text;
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

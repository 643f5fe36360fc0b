/*
 * Walks a JSON document with simdjson On-Demand, touching every key and value, so a benchmark can
 * time a full read that produces no typed output. walk recurses through the values and folds each
 * one into a running sum: key and string lengths, the bits of doubles, integers as unsigned, and
 * booleans as 0 or 1. Because every value feeds the sum, the reads cannot be skipped. walkJson
 * prepares the padded buffer and returns 0 on any error.
 */
#include "json_walk.h"

#include <simdjson.h>

#include <bit>
#include <string>

namespace kivo::bench {
namespace {

namespace od = simdjson::ondemand;

bool walk(od::value value, std::uint64_t& sum) {
    od::json_type type;
    if (value.type().get(type))
        return false;
    switch (type) {
    case od::json_type::object: {
        od::object object;
        if (value.get_object().get(object))
            return false;
        for (auto entry : object) {
            od::field field;
            std::string_view key;
            // Keys are counted after unescaping, as a decoder that looks them up would read them.
            if (std::move(entry).get(field) || field.unescaped_key().get(key))
                return false;
            sum += key.size();
            if (!walk(field.value(), sum))
                return false;
        }
        return true;
    }
    case od::json_type::array: {
        od::array array;
        if (value.get_array().get(array))
            return false;
        for (auto entry : array) {
            od::value element;
            if (std::move(entry).get(element) || !walk(element, sum))
                return false;
        }
        return true;
    }
    case od::json_type::number: {
        od::number number;
        if (value.get_number().get(number))
            return false;
        switch (number.get_number_type()) {
        case od::number_type::floating_point_number:
            // bit_cast adds the raw bits of the double, with no conversion of the float to an
            // integer.
            sum += std::bit_cast<std::uint64_t>(number.get_double());
            break;
        case od::number_type::signed_integer:
            sum += static_cast<std::uint64_t>(number.get_int64());
            break;
        default:
            sum += number.get_uint64();
            break;
        }
        return true;
    }
    case od::json_type::string: {
        std::string_view text;
        if (value.get_string().get(text))
            return false;
        sum += text.size();
        return true;
    }
    case od::json_type::boolean: {
        bool flag;
        if (value.get_bool().get(flag))
            return false;
        sum += flag;
        return true;
    }
    case od::json_type::null:
        // A null adds nothing; only the check that it really is null can fail.
        return !value.is_null().error();
    }
    return false;
}

} // namespace

std::uint64_t walkJson(std::string_view json) {
    // The same input handling as the typed decoder: a padded copy of the bytes and a reused parser.
    thread_local od::parser parser;
    thread_local std::string buffer;
    // Reserving before assign makes the capacity cover the padding simdjson may read past the end;
    // iterate receives that capacity as its third argument.
    buffer.reserve(json.size() + simdjson::SIMDJSON_PADDING);
    buffer.assign(json);
    od::document document;
    if (parser.iterate(buffer.data(), buffer.size(), buffer.capacity()).get(document))
        return 0;
    od::value root;
    if (document.get_value().get(root))
        return 0;
    // The sum starts at 1 so a walk of an empty array or object gives 1, not the failure value 0.
    std::uint64_t sum = 1;
    return walk(root, sum) ? sum : 0;
}

} // namespace kivo::bench

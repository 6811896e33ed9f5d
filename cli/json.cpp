/*
 * Builds JSON text by appending to a string, with no tree behind it. The typed methods of
 * JsonObject turn their value into JSON and hand it to Field, which places the comma and the
 * quoted key. Strings, keys included, go through Quoted and so through JsonEscape. The braces are
 * added only by Str, which lets Fields splice one object's bare fields into another.
 */
#include "cli/json.h"

#include <cstdio>

namespace {

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on
// "literal" + std::string here.
std::string Quoted(const std::string &text)
{
    std::string out(1, '"');
    out += JsonEscape(text);
    out += '"';
    return out;
}

} // namespace

std::string JsonEscape(const std::string &text)
{
    std::string out;
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char escaped[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A well-formed UTF-8 sequence (shortest form, no surrogates, at
        // most U+10FFFF) passes whole; any other byte stands for itself.
        const int length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        // A sequence cut short by the end of the text fails here, before the loop could read past
        // it.
        bool valid = length > 0 && i + static_cast<size_t>(length) <= n;
        for (int k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0xC0) == 0x80;
        if (valid && length >= 3) {
            const unsigned char second = static_cast<unsigned char>(text[i + 1]);
            // After E0 or F0 a low second byte is an overlong form, after ED a high one is a
            // surrogate, and after F4 a high one exceeds U+10FFFF.
            valid = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second >= 0xA0) && !(c == 0xF0 && second < 0x90) &&
                    !(c == 0xF4 && second >= 0x90);
        }
        if (valid) {
            out.append(text, i, static_cast<size_t>(length));
            i += static_cast<size_t>(length);
        } else {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
            ++i;
        }
    }
    return out;
}

// The value must already be valid JSON, since it is appended as given. Keys are not checked for
// duplicates: a second call with the same key writes it twice.
JsonObject &JsonObject::Field(const char *key, const std::string &json)
{
    if (!body_.empty())
        body_ += ',';
    body_ += Quoted(key);
    body_ += ':';
    body_ += json;
    return *this;
}

JsonObject &JsonObject::Text(const char *key, const std::string &value)
{
    return Field(key, Quoted(value));
}

JsonObject &JsonObject::Number(const char *key, uint64_t value)
{
    return Field(key, std::to_string(value));
}

JsonObject &JsonObject::Bool(const char *key, bool value)
{
    return Field(key, value ? "true" : "false");
}

JsonObject &JsonObject::Null(const char *key)
{
    return Field(key, "null");
}

JsonObject &JsonObject::Texts(const char *key, const std::vector<std::string> &values)
{
    std::string array(1, '[');
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            array += ',';
        array += Quoted(values[i]);
    }
    array += ']';
    return Field(key, array);
}

JsonObject &JsonObject::Numbers(const char *key, const std::vector<uint64_t> &values)
{
    std::string array(1, '[');
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            array += ',';
        array += std::to_string(values[i]);
    }
    array += ']';
    return Field(key, array);
}

JsonObject &JsonObject::Object(const char *key, const JsonObject &value)
{
    // The nested object is copied as text here, so fields added to it later do not appear.
    return Field(key, value.Str());
}

JsonObject &JsonObject::Fields(const JsonObject &other)
{
    // Both sides are tested for emptiness, since a comma beside an empty body would break the
    // JSON.
    if (!other.body_.empty()) {
        if (!body_.empty())
            body_ += ',';
        body_ += other.body_;
    }
    return *this;
}


// One JSON object built field by field, in the order of the calls: the one
// way the command line writes JSON. Strings are escaped (JsonEscape), so a
// file's name can never break a line.
#ifndef DRAVONIS_CLI_JSON_H
#define DRAVONIS_CLI_JSON_H

#include <cstdint>
#include <string>
#include <vector>

// text as the contents of a JSON string: quote, backslash and control
// characters escaped, valid UTF-8 kept, any other byte as \u00XX (read as
// Latin-1, since ISO 9660 names carry no character set).
std::string JsonEscape(const std::string &text);

class JsonObject {
public:
    JsonObject &Text(const char *key, const std::string &value);
    JsonObject &Number(const char *key, uint64_t value);
    JsonObject &Bool(const char *key, bool value);
    JsonObject &Null(const char *key);
    JsonObject &Texts(const char *key, const std::vector<std::string> &values);  // an array of strings
    JsonObject &Numbers(const char *key, const std::vector<uint64_t> &values);   // an array of numbers
    JsonObject &Object(const char *key, const JsonObject &value);
    // Every field of other, after this one's.
    JsonObject &Fields(const JsonObject &other);
    std::string Str() const { return "{" + body_ + "}"; }

private:
    JsonObject &Field(const char *key, const std::string &json);
    std::string body_;
};

#endif

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One JSON object on one line, fields in the order they are added.
class JsonLine
{
public:
    JsonLine &text(std::string_view name, std::string_view value);
    JsonLine &number(std::string_view name, int64_t value);
    JsonLine &boolean(std::string_view name, bool value);
    JsonLine &null(std::string_view name);
    JsonLine &texts(std::string_view name, const std::vector<std::string> &values);
    // Another line's fields as an object inside this one.
    JsonLine &object(std::string_view name, const JsonLine &inner)
    {
        return field(name, inner.str());
    }

    // The object, without a line end.
    std::string str() const { return "{" + m_fields + "}"; }

    // A JSON string: quoted, with quotes, backslashes and control characters
    // escaped; bytes that are not UTF-8 are replaced, so that a reason read
    // from a file cannot break the line.
    static std::string quoted(std::string_view value);

private:
    JsonLine &field(std::string_view name, const std::string &value);

    std::string m_fields;
};

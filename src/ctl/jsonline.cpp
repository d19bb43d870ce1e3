#include "jsonline.h"

#include "utf8.h"

#include <cstdio>

std::string JsonLine::quoted(std::string_view value)
{
    std::string out = "\"";
    while (!value.empty()) {
        const auto byte = static_cast<unsigned char>(value[0]);
        const std::size_t length = utf8Length(value);
        if (length == 0) {
            out += "\\ufffd";
            value.remove_prefix(1);
            continue;
        }
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += value.substr(0, length);
        }
        value.remove_prefix(length);
    }
    return out + "\"";
}

JsonLine &JsonLine::field(std::string_view name, const std::string &value)
{
    if (!m_fields.empty())
        m_fields += ",";
    m_fields += quoted(name) + ":" + value;
    return *this;
}

JsonLine &JsonLine::text(std::string_view name, std::string_view value)
{
    return field(name, quoted(value));
}

JsonLine &JsonLine::number(std::string_view name, int64_t value)
{
    return field(name, std::to_string(value));
}

JsonLine &JsonLine::boolean(std::string_view name, bool value)
{
    return field(name, value ? "true" : "false");
}

JsonLine &JsonLine::null(std::string_view name)
{
    return field(name, "null");
}

JsonLine &JsonLine::texts(std::string_view name, const std::vector<std::string> &values)
{
    std::string list = "[";
    for (const std::string &value : values)
        list += (list.size() > 1 ? "," : "") + quoted(value);
    return field(name, list + "]");
}

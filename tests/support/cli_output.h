#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <string>
#include <vector>

namespace varnhold::test {

// What a command's output is compared with: each line followed by "\n".
std::string Lines(const std::vector<std::string>& lines);

// A command's --json output, parsed; a parse error fails the test and shows the text.
QJsonObject ParseJson(const std::string& text);

// A JSON string value as UTF-8.
std::string Text(const QJsonValue& value);

}  // namespace varnhold::test

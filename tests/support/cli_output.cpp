/*
 * Helpers for comparing a command's output. Lines puts a newline after each line and gives "" for
 * no lines. ParseJson returns the document's object even after a failed parse, empty when there is
 * none.
 */
#include "tests/support/cli_output.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>

namespace varnhold::test {

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

QJsonObject ParseJson(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError)
        << error.errorString().toStdString() << " in:\n"
        << text;
    return document.object();
}

std::string Text(const QJsonValue& value) {
    return value.toString().toStdString();
}

}  // namespace varnhold::test

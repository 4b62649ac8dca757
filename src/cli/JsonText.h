#pragma once
// A JSON value that keeps the order of an object's keys as they were inserted, for the
// documents whose key order is part of orvex-cli's contract (QJsonObject sorts its keys).

#include <QByteArray>
#include <QString>
#include <vector>

namespace orvex::cli {

class JsonValue {
public:
    JsonValue() = default;  // null
    JsonValue(bool value);
    JsonValue(const QString& text);
    JsonValue(const char*) = delete;  // would silently become a bool

    // A whole number written exactly as its digits (any length, no leading zeros).
    static JsonValue Number(const QString& digits);
    static JsonValue Number(qint64 value) { return Number(QString::number(value)); }
    // A number with one decimal ("-50.0").
    static JsonValue Decimal(double value);
    static JsonValue Object();
    static JsonValue Array();

    // Objects: adds key at the end (keys are not checked for repeats).
    JsonValue& insert(const QString& key, JsonValue value);
    // Arrays: adds value at the end.
    JsonValue& append(JsonValue value);

    // UTF-8 text, indented by four blanks per level, ending with a line break.
    QByteArray toJson() const;

private:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    void write(QByteArray& out, int depth) const;

    Kind m_kind = Kind::Null;
    bool m_bool = false;
    QString m_text;                  // a string's text, a number's digits
    std::vector<QString> m_keys;     // an object's keys, beside m_items
    std::vector<JsonValue> m_items;  // an array's or an object's values
};

// Prints the document to stdout (the one document of --json).
void PrintJson(const JsonValue& document);

}  // namespace orvex::cli
